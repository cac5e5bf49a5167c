#pragma once
// Source discovery: turns the registered sources into the raw items of one refresh, with the scan
// issues and the lists of sources that were read completely, partly or not at all.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/item.hpp"
#include "records/settings.hpp"
#include "scanner/list_dir.hpp"

namespace larkspan::scanner {

struct Discovery {
  std::vector<records::Item> items;             // in walk order
  std::vector<std::string> complete_sources;    // comparison keys
  std::vector<std::string> incomplete_sources;  // comparison keys; may repeat
  std::vector<std::string> offline_sources;     // comparison keys
  std::vector<std::string> issues;              // finished message texts
};

// Answers whether the run has been cancelled; read at the walk's fixed check points.
using CancelCheck = std::function<bool()>;

// A listing of a folder made before discovery asked for it, as list_entries gives it (adding the
// issues it would add); nothing when there is none, and discovery lists the folder itself.
using ListingLookup = std::function<std::optional<Listing>(const std::filesystem::path&, std::vector<std::string>&)>;

// Texts discovery writes into items.
inline constexpr std::string_view kRootOwnership = "共享目录 / 根目录文件";
inline constexpr std::string_view kCustomOwnership = "自定义游戏目录（手动添加）";
inline constexpr std::string_view kIsolatedOwnership = "独立目录 · ";
inline constexpr std::string_view kProfileOwnership = "官方自定义 gameDir · ";
inline constexpr std::string_view kIsolatedVersionOwnership = "独立内容目录";
inline constexpr std::string_view kUnconfirmedVersionOwnership = "游戏目录未确认；可手动关联";
inline constexpr std::string_view kNoVersionJsonStatus = "未识别实例：无唯一版本 JSON；不猜测版本 ID";
inline constexpr std::string_view kInstanceStatus =
    "实际游戏目录；大小为逻辑字节，根目录不包含 versions，独立目录不包含顶层 JSON/JAR";

// Largest launcher_profiles.json read.
inline constexpr std::uint64_t kLauncherProfilesCap = 4 * 1024 * 1024;

// Walks the sources (roots before custom directories, otherwise in the given order). Never fails;
// returns what was found up to the moment `cancel` was seen set.
Discovery discover(const std::vector<records::Source>& sources, const std::atomic<bool>& cancel);

// The same walk with the cancel flag read through `cancelled` (before each source, before each
// version folder and before each entry of a content folder).
Discovery discover(const std::vector<records::Source>& sources, const CancelCheck& cancelled);

// The same walk, taking the listings of the content and world folders of a game directory from
// `listed` where it has them.
Discovery discover(const std::vector<records::Source>& sources, const std::atomic<bool>& cancel,
                   const ListingLookup& listed);

// The first version item in `items` whose game directory equals `game_dir` (component by component).
const records::Item* version_of_game_dir(const std::vector<records::Item>& items, const std::filesystem::path& game_dir);

}  // namespace larkspan::scanner
