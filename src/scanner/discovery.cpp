/*
 * Turns the configured sources into a flat list of items, with issues and lists of which sources
 * were complete, incomplete or offline. Each source is checked, then its game directories are
 * gathered: the source itself and, for a root, isolated version folders and launcher profile
 * directories. Only then are they walked for instances, packs, mods, shaders and worlds. One Walk
 * serves all sources and remembers visited folders, so the first to reach a directory decides its
 * ownership; the order of roots before custom sources and versions before profiles therefore
 * matters.
 */
#include "scanner/discovery.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "content/metadata_fs.hpp"
#include "content/version_json.hpp"
#include "paths/files.hpp"
#include "paths/paths.hpp"
#include "platform/path_text.hpp"
#include "scanner/content_folder.hpp"
#include "scanner/game_dir_refusal.hpp"
#include "scanner/launcher_profiles.hpp"
#include "scanner/list_dir.hpp"
#include "scanner/make_item.hpp"

namespace larkspan::scanner {

namespace {

using records::ItemKind;
using records::Source;
using records::SourceKind;

// One of these as a subfolder is enough to treat a version folder as a game directory of its own.
constexpr std::array<std::string_view, 5> kIsolationFolders = {"saves", "mods", "resourcepacks", "shaderpacks",
                                                               "screenshots"};

struct GameDir {
  std::filesystem::path path;
  std::string ownership;
};

// Whether the path names something, without following a final link (a link is then refused by
// the link guard with an issue).
bool path_present(const std::filesystem::path& path) { return content::stat_no_follow(path).ok(); }

bool names_directory(const std::filesystem::path& path) {
  Result<platform::FileStat> stat = content::stat_no_follow(path);
  return stat && stat->type == platform::EntryType::Directory;
}

class Walk {
 public:
  Walk(const CancelCheck& cancelled, GameDirRefusal refused, const ListingLookup* listed)
      : cancelled_(cancelled), refused_(std::move(refused)), listed_(listed) {}

  void source(const Source& source) {
    // The key comes from the configured spelling, not the canonical path, so it is available for
    // reporting even when the guard refuses the path.
    const std::string key = paths::compare_key(source.path);
    Result<std::filesystem::path> canonical = paths::guard_no_links(source.path);
    if (!canonical) return offline(key, canonical.error().message());
    if (!names_directory(*canonical)) return offline(key, "不是目录：" + paths::display_text(source.path));
    if (!paths::open_dir_checked(*canonical)) return offline(key, "无权读取目录：" + paths::display_text(*canonical));
    // Provisional: a later failure also adds the key to incomplete_sources, and finish then
    // removes it here.
    result_.complete_sources.push_back(key);

    std::filesystem::path root = *canonical;
    if (source.associated_root) {
      Result<std::filesystem::path> associated = paths::guard_no_links(*source.associated_root);
      // A refused associated root does not stop the scan; the items then carry the path as
      // configured.
      root = associated ? *associated : *source.associated_root;
    }

    const bool is_root = source.kind == SourceKind::Root;
    std::vector<GameDir> game_dirs{{*canonical, std::string(is_root ? kRootOwnership : kCustomOwnership)}};
    if (is_root) {
      // Versions must come first. Their items have to be in result_ before worlds looks one up,
      // and a folder that is both an isolated version and a profile's directory keeps the isolated
      // ownership, since walk_game_dir takes the first entry.
      versions(*canonical, root, key, game_dirs);
      profiles(*canonical, game_dirs);
    }
    for (const GameDir& game_dir : game_dirs) walk_game_dir(game_dir, root, key);
  }

  bool cancelled() const { return cancelled_(); }

  Discovery finish() && {
    // The same key can be listed incomplete several times; the set folds these into one. A root
    // whose versions folder would not open is in both lists by now and ends only as incomplete.
    std::unordered_set<std::string> incomplete(result_.incomplete_sources.begin(), result_.incomplete_sources.end());
    std::erase_if(result_.complete_sources, [&](const std::string& key) { return incomplete.contains(key); });
    return std::move(result_);
  }

 private:
  void offline(const std::string& key, std::string issue) {
    result_.offline_sources.push_back(key);
    result_.incomplete_sources.push_back(key);
    result_.issues.push_back(std::move(issue));
  }

  void versions(const std::filesystem::path& canonical, const std::filesystem::path& root, const std::string& key,
                std::vector<GameDir>& game_dirs) {
    const std::filesystem::path folder = canonical / "versions";
    // A root without this folder is normal: no issue, and the source is not marked incomplete.
    if (!path_present(folder)) return;
    if (Result<std::filesystem::path> guarded = paths::guard_no_links(folder); !guarded) {
      result_.issues.push_back(guarded.error().message());
      result_.incomplete_sources.push_back(key);
      return;
    }
    Result<platform::DirHandle> dir = paths::open_dir_checked(folder);
    if (!dir) {
      result_.issues.push_back("版本目录不可访问：" + paths::display_text(folder));
      result_.incomplete_sources.push_back(key);
      return;
    }
    const Listing listing = list_entries(*dir, folder, result_.issues);
    // Opened but not listed: the versions seen before must keep their rows.
    if (!listing.readable) result_.incomplete_sources.push_back(key);
    for (const ListedEntry& entry : listing.entries) {
      if (entry.stat.type != platform::EntryType::Directory) continue;
      if (cancelled()) return;
      // Shared across sources, so a versions folder reached through two roots yields each version
      // once.
      if (!version_folders_.insert(paths::compare_key(entry.path)).second) continue;
      if (!storable_path(entry.path, result_.issues)) continue;
      version_folder(entry.path, root, key, game_dirs);
    }
  }

  // Adds one Version item and, if the folder is isolated, a game directory for source to walk
  // later. A folder without a usable JSON still gets its item, with a status saying so.
  void version_folder(const std::filesystem::path& folder, const std::filesystem::path& root, const std::string& key,
                      std::vector<GameDir>& game_dirs) {
    const std::string folder_name = platform::lossy_utf8(folder.filename().native());
    Listing listing = list_entries(folder, result_.issues);
    if (!listing.readable) result_.incomplete_sources.push_back(key);

    std::vector<std::filesystem::path> entry_paths;
    entry_paths.reserve(listing.entries.size());
    for (const ListedEntry& entry : listing.entries) entry_paths.push_back(entry.path);
    const std::vector<std::filesystem::path> candidates = json_files(entry_paths);
    const std::filesystem::path own_json = folder / (folder_name + ".json");
    std::optional<std::filesystem::path> json;
    // The JSON named after the folder wins. In folder 1.20.1 that is 1.20.1.json, even beside
    // others; a lone profile.json is taken too, but two files of other names leave the version
    // without a JSON, as nothing tells which one counts.
    if (std::find(candidates.begin(), candidates.end(), own_json) != candidates.end()) {
      json = own_json;
    } else if (candidates.size() == 1) {
      json = candidates.front();
    }

    records::Item item = make_item(ItemKind::Version, folder, root, key);
    if (!json) {
      item.metadata_status = std::string(kNoVersionJsonStatus);
    } else {
      content::VersionSummary summary = content::read_version_json(*json);
      item.metadata_status = std::move(summary.metadata_status);
      item.version_id = std::move(summary.version_id);
      item.game_version = std::move(summary.game_version);
      item.loader = std::move(summary.loader);
      // Set before the ownership text below, which is built from item.name.
      if (item.version_id) item.name = *item.version_id;
    }

    const bool isolated = std::any_of(listing.entries.begin(), listing.entries.end(), [](const ListedEntry& entry) {
      return entry.stat.type == platform::EntryType::Directory &&
             std::find(kIsolationFolders.begin(), kIsolationFolders.end(), entry.name) != kIsolationFolders.end();
    });
    if (isolated) {
      // version_of_game_dir matches on this field, which is how worlds in this folder get their
      // version and loader.
      item.game_dir = folder;
      item.ownership = std::string(kIsolatedVersionOwnership);
      game_dirs.push_back(GameDir{folder, std::string(kIsolatedOwnership) + item.name});
    } else {
      item.ownership = std::string(kUnconfirmedVersionOwnership);
    }
    result_.items.push_back(std::move(item));
  }

  // Failures here become issues without marking the source incomplete. A profile that fails a
  // check is skipped and the rest are still read.
  void profiles(const std::filesystem::path& canonical, std::vector<GameDir>& game_dirs) {
    const std::filesystem::path file = canonical / "launcher_profiles.json";
    if (!path_present(file)) return;
    Result<std::string> text = files::read_capped(file, kLauncherProfilesCap);
    if (!text) {
      result_.issues.push_back("官方配置读取失败：" + text.error().message());
      return;
    }
    Result<LauncherProfiles> document = read_launcher_profiles(*text);
    if (!document) {
      result_.issues.push_back("官方配置读取失败：" + document.error().message());
      return;
    }
    for (const auto& [profile_key, profile] : document->profiles) {
      if (!profile.game_dir) continue;
      Result<std::filesystem::path> game_dir = paths::guard_no_links(std::filesystem::path(*profile.game_dir));
      if (!game_dir) {
        result_.issues.push_back(game_dir.error().message());
        continue;
      }
      if (!names_directory(*game_dir)) {
        result_.issues.push_back("gameDir 不是目录：" + *profile.game_dir);
        continue;
      }
      if (std::optional<std::string> refused = refused_.refusal(*game_dir, *profile.game_dir)) {
        result_.issues.push_back(std::move(*refused));
        continue;
      }
      // A profile without a name leaves the prefix alone.
      game_dirs.push_back(GameDir{*game_dir, std::string(kProfileOwnership) + profile.name.value_or("")});
    }
  }

  void walk_game_dir(const GameDir& game_dir, const std::filesystem::path& root, const std::string& key) {
    // A directory can be reached as a source, an isolated version or a profile. When a root's
    // profile points at a custom source's folder, the items carry the root's key and the custom
    // source adds none for that folder.
    if (!game_dirs_.insert(paths::compare_key(game_dir.path)).second) return;
    records::Item instance = make_item(ItemKind::Instance, game_dir.path, root, key);
    instance.game_dir = game_dir.path;
    instance.ownership = game_dir.ownership;
    instance.metadata_status = std::string(kInstanceStatus);
    result_.items.push_back(std::move(instance));

    scan_content_folder(game_dir.path / "resourcepacks", ItemKind::ResourcePack, game_dir.path, root, key,
                        game_dir.ownership, result_, cancelled_, listed_);
    scan_content_folder(game_dir.path / "mods", ItemKind::Mod, game_dir.path, root, key, game_dir.ownership, result_,
                        cancelled_, listed_);
    scan_content_folder(game_dir.path / "shaderpacks", ItemKind::ShaderPack, game_dir.path, root, key,
                        game_dir.ownership, result_, cancelled_, listed_);
    worlds(game_dir, root, key);
  }

  void worlds(const GameDir& game_dir, const std::filesystem::path& root, const std::string& key) {
    const std::filesystem::path saves = game_dir.path / "saves";
    if (!path_present(saves)) return;
    if (Result<std::filesystem::path> guarded = paths::guard_no_links(saves); !guarded) {
      result_.issues.push_back(guarded.error().message());
      result_.incomplete_sources.push_back(key);
      return;
    }
    std::optional<Listing> ahead;
    // A listing read ahead replaces only the read; the guard above has run either way. No answer
    // from the lookup means reading now.
    if (listed_ != nullptr && *listed_) ahead = (*listed_)(saves, result_.issues);
    Listing listing = ahead ? std::move(*ahead) : list_entries(saves, result_.issues);
    if (!listing.readable) result_.incomplete_sources.push_back(key);
    // The loop adds only worlds and data packs, so the version of this game directory is the same
    // for every world; looked up once instead of once per world over all items found so far.
    std::optional<std::string> version_id;
    std::optional<std::string> loader;
    // Copied out because the pointer leads into result_.items, and the pushes below may reallocate
    // that vector.
    if (const records::Item* version = version_of_game_dir(result_.items, game_dir.path)) {
      version_id = version->version_id;
      loader = version->loader;
    }
    for (const ListedEntry& entry : listing.entries) {
      if (entry.stat.type != platform::EntryType::Directory) continue;
      const std::string name = platform::lossy_utf8(entry.name);
      if (name.starts_with(kTemporaryPrefix)) continue;
      if (!storable_path(entry.path, result_.issues)) continue;

      records::Item world = make_item(ItemKind::World, entry.path, root, key, entry.stat);
      world.game_dir = game_dir.path;
      world.ownership = game_dir.ownership;
      world.version_id = version_id;
      world.loader = loader;
      // Pushed ahead of its data packs. The item is moved from here, so the call below uses entry
      // and name.
      result_.items.push_back(std::move(world));
      // No lookup is passed, so data pack folders are listed at this point in the walk.
      scan_content_folder(entry.path / "datapacks", ItemKind::DataPack, game_dir.path, root, key,
                          game_dir.ownership + " · 世界 " + name, result_, cancelled_);
    }
  }

  // Held by reference, as the lookup is by pointer: both must outlive the Walk. The CancelCheck
  // temporaries built in discover last until discover_with returns.
  const CancelCheck& cancelled_;
  const GameDirRefusal refused_;
  const ListingLookup* listed_;
  Discovery result_;
  std::unordered_set<std::string> version_folders_;
  std::unordered_set<std::string> game_dirs_;
};

}  // namespace

// The first match in the order of items, or null. The pointer holds only until items changes.
const records::Item* version_of_game_dir(const std::vector<records::Item>& items, const std::filesystem::path& game_dir) {
  for (const records::Item& item : items) {
    if (item.kind == ItemKind::Version && item.game_dir && *item.game_dir == game_dir) return &item;
  }
  return nullptr;
}

namespace {

Discovery discover_with(const std::vector<Source>& sources, const CancelCheck& cancelled, const ListingLookup* listed) {
  std::vector<Source> ordered = sources;
  // Stable, so sources of one kind keep the caller's order, which decides who owns a shared
  // directory.
  std::stable_sort(ordered.begin(), ordered.end(), [](const Source& a, const Source& b) {
    return a.kind == SourceKind::Root && b.kind == SourceKind::Custom;
  });
  Walk walk(cancelled, GameDirRefusal(sources, home_from_environment()), listed);
  for (const Source& source : ordered) {
    // Sources not reached appear in none of the result lists, so they are not taken for complete
    // and empty.
    if (walk.cancelled()) break;
    walk.source(source);
  }
  return std::move(walk).finish();
}

}  // namespace

Discovery discover(const std::vector<Source>& sources, const CancelCheck& cancelled) {
  return discover_with(sources, cancelled, nullptr);
}

Discovery discover(const std::vector<Source>& sources, const std::atomic<bool>& cancel) {
  return discover(sources, CancelCheck([&cancel] { return cancel.load(); }));
}

Discovery discover(const std::vector<Source>& sources, const std::atomic<bool>& cancel, const ListingLookup& listed) {
  return discover_with(sources, CancelCheck([&cancel] { return cancel.load(); }), &listed);
}

}  // namespace larkspan::scanner
