#pragma once
// The data folder the window benchmarks start the program on: an index holding 100,000 worlds of a
// registered game folder that is not on this machine, as a user's index keeps those of a drive not
// plugged in (a refresh has nothing to walk there, marks them offline and the list keeps them all),
// and optionally a real game folder registered beside it, which the program's refresh walks.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "index/index.hpp"
#include "index/item_store.hpp"
#include "index/settings_row.hpp"
#include "paths/paths.hpp"
#include "platform/command_runner.hpp"
#include "records/item.hpp"
#include "records/settings.hpp"

namespace larkspan::bench {

inline constexpr int kWorldCount = 100000;

[[noreturn]] inline void fail_with(const char* bench, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", bench, what.c_str());
  std::exit(1);
}

inline records::Item offline_world(int i) {
  records::Item item;
  item.kind = records::ItemKind::World;
  item.source = "/home/player/.minecraft";
  item.root = item.source;
  char folder[32];
  std::snprintf(folder, sizeof folder, "world-%06d", i);
  item.folder = folder;
  item.name = "World " + std::to_string(i);
  item.path = std::filesystem::path("/home/player/.minecraft/saves") / item.folder;
  item.id = "world:" + paths::compare_key(item.path);
  item.game_dir = "/home/player/.minecraft";
  item.ownership = "共享目录 / 根目录文件";
  item.version_id = "1.20.1";
  item.size = 4096 + static_cast<uint64_t>(i) * 37;
  item.size_complete = true;
  item.modified_ms = 1700000000000LL + i * 1000LL;
  item.last_played_ms = 1700000000000LL + i * 900LL;
  item.metadata_status = "已读取 level.dat";
  return item;
}

// Makes `data` with the 100,000 worlds and the offline folder registered, and `tree` registered as a
// second game folder when given. Kept between runs: made again only when it is not complete or was
// made for another tree.
inline void prepare_world_index(const char* bench, const std::filesystem::path& data,
                                const std::optional<std::filesystem::path>& tree) {
  const std::string wanted = std::to_string(kWorldCount) + " registered " + (tree ? tree->string() : "-");
  std::string marker;
  std::getline(std::ifstream(data / "complete"), marker);
  if (marker == wanted) return;
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  auto index = index::open(data / "index.db");
  if (!index.ok()) fail_with(bench, index.error().chain());
  std::vector<records::Item> items;
  items.reserve(kWorldCount);
  for (int i = 0; i < kWorldCount; ++i) items.push_back(offline_world(i));
  if (Status stored = index::store_items(index.value(), items, 1); !stored.ok())
    fail_with(bench, stored.error().chain());
  records::Settings settings;
  settings.sources.push_back(records::Source{"/home/player/.minecraft", records::SourceKind::Root, std::nullopt});
  if (tree) settings.sources.push_back(records::Source{*tree, records::SourceKind::Root, std::nullopt});
  if (Status saved = index::save_settings(index.value(), settings); !saved.ok())
    fail_with(bench, saved.error().chain());
  std::ofstream(data / "complete") << wanted << "\n";
}

// The game folder of make_tree.py (100,000 files: 500 worlds, 2,000 mods, 100 versions, packs and
// logs), made once under `work`; its resolved path.
inline std::filesystem::path prepare_tree(const char* bench, const std::filesystem::path& work) {
  const std::filesystem::path tree = work / "tree";
  if (!std::filesystem::exists(work / "tree-complete")) {
    std::filesystem::remove_all(tree);
    std::filesystem::create_directories(work);
    auto made = platform::run_command({"python3", LARKSPAN_MAKE_TREE, tree.string()}, std::chrono::hours(1));
    if (!made.ok() || made.value() != 0) fail_with(bench, "make_tree.py failed");
    std::ofstream(work / "tree-complete") << "made\n";
  }
  return std::filesystem::canonical(tree);
}

// Copies the files of one data folder over another's (a fresh start from the same index).
inline void copy_data(const char* bench, const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::remove_all(to);
  std::error_code error;
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, error);
  if (error) fail_with(bench, "copying the data folder failed: " + error.message());
}

}  // namespace larkspan::bench
