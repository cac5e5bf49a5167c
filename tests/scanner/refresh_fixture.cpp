/*
 * Builds small game folders, runs a refresh over them and reads back what it stored. `make_root`
 * lays out the files and `root_source` wraps a folder as a source for the settings. `run_refresh`
 * then runs the job and records its events in order, and the `RunResult` methods sort those by
 * type. `stored_items` and `stored_item` open the index again, so tests see what was written and
 * not what the run held in memory.
 */
#include "scanner/refresh_fixture.hpp"

#include <gtest/gtest.h>

#include "index/index.hpp"
#include "index/item_query.hpp"
#include "paths/paths.hpp"
#include "support/zip_writer.hpp"

namespace larkspan::scanner::test {

// Both arguments go into the JSON unescaped, so they must not contain quotes or backslashes.
std::string fabric_mod_jar(const std::string& id, const std::string& name) {
  testing::ZipWriter zip;
  zip.add("fabric.mod.json",
          R"({"schemaVersion":1,"id":")" + id + R"(","version":"1.0.0","name":")" + name + R"(","description":"d"})");
  zip.add("assets/x.txt", std::string(300, 'x'), true);
  return zip.build();
}

std::string resource_pack_zip(const std::string& description) {
  testing::ZipWriter zip;
  zip.add("pack.mcmeta", R"({"pack":{"pack_format":15,"description":")" + description + R"("}})");
  return zip.build();
}

// File sizes are fixed so that tests can add them up: the version folder's jar, log and native
// library take 100, 7 and 50 bytes, next to its JSON file. Mods are numbered from 0, so `mods` = 2
// gives mod-0.jar and mod-1.jar, and 0 creates no mods folder.
std::filesystem::path make_root(const testing::TempDir& dir, const std::string& name, int mods) {
  const std::filesystem::path root = dir.mkdir(name);
  dir.write(name + "/versions/1.20.1/1.20.1.json", R"({"id":"1.20.1","type":"release","mainClass":"x"})");
  dir.write(name + "/versions/1.20.1/1.20.1.jar", std::string(100, 'j'));
  dir.write(name + "/versions/1.20.1/latest.log", "logging");
  dir.write(name + "/versions/1.20.1/natives/x.so", std::string(50, 'n'));
  dir.write(name + "/saves/World A/level.dat", level_dat("My World", 1700000000000, "1.20.1"));
  dir.write(name + "/saves/World A/region/r.0.0.mca", std::string(4096, 'r'));
  for (int i = 0; i < mods; ++i) {
    dir.write(name + "/mods/mod-" + std::to_string(i) + ".jar",
              fabric_mod_jar("mod" + std::to_string(i), "Mod " + std::to_string(i)));
  }
  dir.write(name + "/resourcepacks/pack.zip", resource_pack_zip("A pack"));
  dir.write(name + "/options.txt", "0123456789");
  return root;
}

records::Source root_source(const std::filesystem::path& path) {
  records::Source source;
  source.path = path;
  source.kind = records::SourceKind::Root;
  return source;
}

std::vector<std::string> RunResult::statuses() const {
  std::vector<std::string> out;
  for (const RefreshEvent& event : events) {
    if (const auto* status = std::get_if<StatusEvent>(&event)) out.push_back(status->text);
  }
  return out;
}

std::vector<std::string> RunResult::issues() const {
  std::vector<std::string> out;
  for (const RefreshEvent& event : events) {
    if (const auto* issue = std::get_if<IssueEvent>(&event)) out.push_back(issue->text);
  }
  return out;
}

std::vector<ProgressEvent> RunResult::progress() const {
  std::vector<ProgressEvent> out;
  for (const RefreshEvent& event : events) {
    if (const auto* progress = std::get_if<ProgressEvent>(&event)) out.push_back(*progress);
  }
  return out;
}

// `on_event` may set the flag it receives to cancel the run at a chosen event, while
// `cancel_from_start` sets it before the run begins. `changed` is passed on as given, so leaving
// it unset stays distinct from an empty list.
RunResult run_refresh(const std::filesystem::path& index_path, const records::Settings& settings,
                      std::optional<std::vector<std::filesystem::path>> changed, std::vector<records::Item> known,
                      std::function<void(const RefreshEvent&, std::atomic<bool>&)> on_event, bool cancel_from_start,
                      std::shared_ptr<StoredSizeTrust> size_trust) {
  RunResult result;
  RefreshJob job;
  job.size_trust = std::move(size_trust);
  job.index_path = index_path;
  job.settings = settings;
  job.changed = std::move(changed);
  // The job takes known items in the index's reduced form, so full records are converted here.
  for (const records::Item& item : known) job.known_items.push_back(index::KnownItem::of(item));
  job.cancel->store(cancel_from_start);
  std::shared_ptr<std::atomic<bool>> cancel = job.cancel;
  // `result` is captured by reference, so events may arrive only until this function returns. The
  // flag is held by shared pointer and `on_event` by copy.
  job.events = [&result, cancel, on_event](RefreshEvent event) {
    // Runs before the event is moved into the list; afterwards the callback would see a moved-from
    // value.
    if (on_event) on_event(event, *cancel);
    result.events.push_back(std::move(event));
    return true;
  };
  result.outcome = refresh_index(job);
  return result;
}

std::vector<records::Item> stored_items(const std::filesystem::path& index_path) {
  Result<index::Index> index = index::open(index_path);
  EXPECT_TRUE(index.ok());
  // The check above is not fatal, so this return keeps a failed open from being dereferenced.
  if (!index) return {};
  Result<std::vector<records::Item>> items = index::query_items(*index, index::ItemQuery{});
  EXPECT_TRUE(items.ok());
  return items ? *items : std::vector<records::Item>{};
}

// An index that cannot be opened, a failed read and an unknown id all give nullopt. Unlike
// `stored_items`, it records no test failure, so the caller must check the result.
std::optional<records::Item> stored_item(const std::filesystem::path& index_path, const std::string& id) {
  Result<index::Index> index = index::open(index_path);
  if (!index) return std::nullopt;
  Result<std::optional<records::Item>> item = index::get_item(*index, id);
  return item ? *item : std::nullopt;
}

// Builds the id from kind and path in the form the index uses, such as "world:/nowhere/x", so a
// test can look up an item without listing them all.
std::string item_id(records::ItemKind kind, const std::filesystem::path& path) {
  return std::string(records::item_kind_index_text(kind)) + ":" + paths::compare_key(path);
}

}  // namespace larkspan::scanner::test
