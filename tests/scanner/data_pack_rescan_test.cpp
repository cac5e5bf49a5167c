#include "scanner/data_pack_rescan.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scanner/make_item.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::scanner {
namespace {

using larkspan::testing::TempDir;
using records::ItemKind;
using ::testing::ElementsAre;

TEST(RescanDataPacks, ReturnsIndexedPacksThatLostTheirStructure) {
  TempDir dir;
  const auto pack = [&](const char* name, bool with_data) {
    const std::filesystem::path folder = dir.mkdir(name);
    dir.write(std::filesystem::path(name) / "pack.mcmeta", "{}");
    if (with_data) dir.mkdir(std::filesystem::path(name) / "data");
    return make_item(ItemKind::DataPack, folder, dir.path(), "src");
  };
  const records::Item still = pack("still", true);
  const records::Item lost = pack("lost", false);
  const records::Item lost_too = pack("lost-too", false);
  const records::Item deleted = pack("deleted", true);
  std::filesystem::remove_all(deleted.path);
  const records::Item not_a_pack_folder = make_item(ItemKind::Mod, dir.mkdir("mod-folder"), dir.path(), "src");
  const std::vector<records::Item> indexed = {lost_too, still, not_a_pack_folder, deleted, lost};

  // A batch without data packs: every indexed data pack is checked; the deleted one stays.
  const std::vector<records::Item> no_packs = {not_a_pack_folder};
  EXPECT_THAT(rescan_data_packs(indexed, no_packs), ElementsAre(lost_too.id, lost.id));

  // A data pack that the batch is about to store is not checked again.
  const std::vector<records::Item> batch = {lost};
  EXPECT_THAT(rescan_data_packs(indexed, batch), ElementsAre(lost_too.id));
  // An item of another kind in the batch with the same path does not count.
  records::Item same_path_mod = make_item(ItemKind::Mod, lost.path, dir.path(), "src");
  EXPECT_THAT(rescan_data_packs(indexed, {same_path_mod}), ElementsAre(lost_too.id, lost.id));
}

}  // namespace
}  // namespace larkspan::scanner
