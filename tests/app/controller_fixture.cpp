/*
 * Writes a small but complete game root to a temporary directory and drives a controller through
 * adding and listing it. The root is built first, then add_and_refresh registers it by way of a
 * scripted folder answer, and reload can query the indexed items afterwards. Each driving step
 * marks the event log before sending its command.
 */
#include "app/controller_fixture.hpp"

#include <gtest/gtest.h>

#include "support/level_file.hpp"
#include "support/zip_writer.hpp"

namespace larkspan::app::test {

namespace {

// The number goes into both id and name, so number 3 gives mod3 and Mod 3 and no two jars share an
// id.
std::string mod_jar(int number) {
  testing::ZipWriter zip;
  const std::string id = "mod" + std::to_string(number);
  zip.add("fabric.mod.json", R"({"schemaVersion":1,"id":")" + id + R"(","version":"1.0.0","name":"Mod )" +
                                 std::to_string(number) + R"("})");
  return zip.build();
}

}  // namespace

std::filesystem::path make_root(const testing::TempDir& dir, const std::string& name, int mods) {
  const std::filesystem::path root = dir.mkdir(name);
  dir.write(name + "/versions/1.20.1/1.20.1.json", R"({"id":"1.20.1","type":"release","mainClass":"x"})");
  dir.write(name + "/versions/1.20.1/1.20.1.jar", std::string(100, 'j'));
  dir.write(name + "/saves/World A/level.dat", testing::level_dat("My World"));
  dir.write(name + "/saves/World A/region/r.0.0.mca", std::string(4096, 'r'));
  add_mods(dir, name, 0, mods);
  testing::ZipWriter pack;
  pack.add("pack.mcmeta", R"({"pack":{"pack_format":15,"description":"A pack"}})");
  // Built once and written twice, which guarantees identical contents under two names.
  const std::string bytes = pack.build();
  dir.write(name + "/resourcepacks/pack.zip", bytes);
  dir.write(name + "/resourcepacks/pack-copy.zip", bytes);
  return std::filesystem::canonical(root);
}

void add_mods(const testing::TempDir& dir, const std::string& name, int first, int count) {
  // A first of 5 and a count of 3 write mod-5 to mod-7, so starting at the earlier count extends a
  // root without touching its jars.
  for (int i = first; i < first + count; ++i) dir.write(name + "/mods/mod-" + std::to_string(i) + ".jar", mod_jar(i));
}

void add_and_refresh(ControllerHarness& h, const std::filesystem::path& root) {
  h.mark();
  // The answer has to be queued before the command, because an empty queue would count as a
  // cancelled dialog.
  h.desktop().answer_folder(root);
  h.send(command::AddSource{records::SourceKind::Root, std::nullopt});
  const auto* added = h.wait_for<event::SourceAdded>();
  ASSERT_NE(added, nullptr);
  // The generation ties the space result to this very request, so a result for another one is not
  // accepted.
  const uint64_t request = added->generation;
  ASSERT_NE(h.wait_for<event::SpaceResult>([&](const event::SpaceResult& r) { return r.generation == request; }),
            nullptr);
  // A failed assertion leaves only this helper, not the test that called it.
  ASSERT_TRUE(h.wait_idle());
}

const event::ItemList* reload(ControllerHarness& h, uint64_t generation, ItemQuery query) {
  h.mark();
  h.send(command::ReloadItems{generation, std::move(query)});
  return h.wait_for<event::ItemList>([&](const event::ItemList& l) { return l.generation == generation; });
}

}  // namespace larkspan::app::test
