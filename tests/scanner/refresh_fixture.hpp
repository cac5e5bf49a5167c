#pragma once
// Minecraft folders built at test time for the refresh tests, and a run with its events captured.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/item.hpp"
#include "records/settings.hpp"
#include "scanner/refresh_events.hpp"
#include "scanner/refresh_index.hpp"
#include "support/level_file.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::scanner::test {

using larkspan::testing::level_dat;
// A mod archive with a fabric.mod.json.
std::string fabric_mod_jar(const std::string& id, const std::string& name);
// A resource pack archive with a pack.mcmeta.
std::string resource_pack_zip(const std::string& description);

// A Minecraft root below `base`:
//   versions/1.20.1/{1.20.1.json (json_bytes), 1.20.1.jar (100 bytes), latest.log (7 bytes), natives/x.so}
//   saves/World A/{level.dat, region/r.0.0.mca (4096 bytes)}
//   mods/mod-<i>.jar for i < mods
//   resourcepacks/pack.zip
//   options.txt (10 bytes)
std::filesystem::path make_root(const testing::TempDir& dir, const std::string& name, int mods);

records::Source root_source(const std::filesystem::path& path);

struct RunResult {
  Result<bool> outcome = false;
  std::vector<RefreshEvent> events;

  std::vector<std::string> statuses() const;
  std::vector<std::string> issues() const;
  std::vector<ProgressEvent> progress() const;
};

// Runs one refresh on the calling thread. `on_event` (optional) sees every event as it is sent.
RunResult run_refresh(const std::filesystem::path& index_path, const records::Settings& settings,
                      std::optional<std::vector<std::filesystem::path>> changed = std::nullopt,
                      std::vector<records::Item> known = {},
                      std::function<void(const RefreshEvent&, std::atomic<bool>&)> on_event = nullptr,
                      bool cancel_from_start = false, std::shared_ptr<StoredSizeTrust> size_trust = nullptr);

// Every stored item (unfiltered query), by id.
std::vector<records::Item> stored_items(const std::filesystem::path& index_path);
std::optional<records::Item> stored_item(const std::filesystem::path& index_path, const std::string& id);
std::string item_id(records::ItemKind kind, const std::filesystem::path& path);

}  // namespace larkspan::scanner::test
