/*
 * Builds the set of locations that govern file operations and checks paths against it.
 * load_context runs first, turning settings and instances into lists of ContextPath entries that
 * the checks read without changing. check_item_location leaves the general bans to
 * check_not_protected and adds the folder rule for the item's kind, while check_target_parent
 * applies separate rules to a destination. Each check resolves its path through guard_no_links and
 * returns the resolved form for the caller to continue with.
 */
#include "operations/context.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "operations/path_parts.hpp"
#include "paths/paths.hpp"

namespace larkspan::operations {
namespace {

namespace fs = std::filesystem;
using records::ItemKind;

// A relative path, or one that cannot be canonicalized, is not an error here: both forms then hold
// the stored path and the entry still takes part in the rules.
ContextPath context_path(const fs::path& stored) {
  ContextPath entry{stored, stored};
  if (stored.is_absolute()) {
    std::error_code ec;
    fs::path canonical = fs::canonical(stored, ec);
    if (!ec) entry.canonical = std::move(canonical);
  }
  return entry;
}

// Whether the entry (joined with `suffix` when given), in either of its forms, lies at or below `base`.
bool entry_at_or_below(const ContextPath& entry, const fs::path& base, const char* suffix = nullptr) {
  if (suffix == nullptr) return contains_path(base, entry.stored) || contains_path(base, entry.canonical);
  return contains_path(base, entry.stored / suffix) || contains_path(base, entry.canonical / suffix);
}

bool entry_is(const ContextPath& entry, const fs::path& path, const char* suffix = nullptr) {
  const std::string key = paths::compare_key(path);
  if (suffix == nullptr) return key == paths::compare_key(entry.stored) || key == paths::compare_key(entry.canonical);
  return key == paths::compare_key(entry.stored / suffix) || key == paths::compare_key(entry.canonical / suffix);
}

// A file-system root: "/" itself, or the top of a mounted file system.
bool is_file_system_root(const fs::path& path) {
  std::optional<fs::path> parent = parent_of(path);
  if (!parent) return true;
  struct stat self {};
  struct stat above {};
  if (::lstat(path.c_str(), &self) != 0 || ::lstat(parent->c_str(), &above) != 0) return false;
  // A mount point's directory reports the device of the mounted file system, while its parent
  // reports the device it is mounted on.
  return self.st_dev != above.st_dev;
}

bool same_key(const fs::path& a, const fs::path& b) { return paths::compare_key(a) == paths::compare_key(b); }

constexpr const char* kContentContainers[] = {"saves", "mods", "resourcepacks", "shaderpacks", "screenshots"};

}  // namespace

Result<OperationContext> load_context(const records::Settings& settings, const std::vector<records::Item>& instances,
                                      const fs::path& data_dir, const std::optional<fs::path>& home) {
  Result<fs::path> data = paths::guard_no_links(data_dir);
  if (!data) return data.error();
  OperationContext context;
  // One source can feed both lists: a Custom source with an associated root adds that root to
  // roots and its own path to game_dirs. Repeated entries only repeat a test, because the lists
  // are scanned and not counted.
  for (const records::Source& source : settings.sources) {
    if (source.kind == records::SourceKind::Root) context.roots.push_back(context_path(source.path));
    if (source.associated_root) context.roots.push_back(context_path(*source.associated_root));
    if (source.kind == records::SourceKind::Custom) context.game_dirs.push_back(context_path(source.path));
  }
  for (const records::Item& instance : instances) {
    if (instance.game_dir) context.game_dirs.push_back(context_path(*instance.game_dir));
  }
  context.data_dir = *data;
  context.protected_paths.push_back(ContextPath{*data, *data});
  if (home && !home->empty()) context.protected_paths.push_back(context_path(*home));
  for (const records::LauncherInstallation& launcher : settings.launchers) {
    context.protected_paths.push_back(context_path(launcher.executable));
  }
  context.journal_dir = *data / "operations";
  return context;
}

Result<OperationContext> load_context(const records::Settings& settings, const std::vector<records::Item>& instances,
                                      const fs::path& data_dir) {
  std::optional<fs::path> home;
  // HOME set to an empty string gives an empty path, which the other overload skips just like an
  // absent one.
  if (const char* value = std::getenv("HOME"); value != nullptr) home = fs::path(value);
  return load_context(settings, instances, data_dir, home);
}

bool contains_path(const fs::path& base, const fs::path& path) {
  const std::string b = paths::compare_key(base);
  const std::string k = paths::compare_key(path);
  return k == b || paths::is_inside(k, b);
}

Result<fs::path> check_not_protected(const OperationContext& context, const fs::path& path, bool allow_instance) {
  Result<fs::path> guarded = paths::guard_no_links(path);
  if (!guarded) return guarded.error();
  const fs::path& c = *guarded;
  if (is_file_system_root(c)) return Error("禁止操作磁盘根目录：" + paths::display_text(c));
  // The test asks whether the protected path lies at or below the candidate, not the reverse. With
  // /home/u protected, /home and /home/u are refused here, while /home/u/x passes this loop.
  for (const ContextPath& p : context.protected_paths) {
    if (entry_at_or_below(p, c)) return Error("禁止操作受保护路径：" + paths::display_text(c));
  }
  for (const ContextPath& r : context.roots) {
    // The suffix test is needed because a root does not lie below its own versions folder. For
    // root /g, the first test catches /g and its ancestors, the second catches /g/versions, and
    // /g/versions/a passes both.
    if (entry_at_or_below(r, c) || entry_at_or_below(r, c, "versions")) {
      return Error("禁止操作 Minecraft 根目录或 versions 容器");
    }
  }
  for (const ContextPath& g : context.game_dirs) {
    // allow_instance lifts the ban only for the entry being tested. With game directories /g and
    // /g/sub, /g is still refused because it would take /g/sub along, while /g/sub itself is
    // accepted by both entries.
    if (entry_at_or_below(g, c) && (!allow_instance || !entry_is(g, c))) {
      return Error("禁止操作整个共享或自定义游戏目录");
    }
    if (!allow_instance) {
      for (const char* container : kContentContainers) {
        if (entry_at_or_below(g, c, container)) return Error("禁止操作内容容器目录");
      }
    }
  }
  return c;
}

Result<fs::path> check_item_location(const OperationContext& context, const records::Item& item) {
  if (!item.available) return Error("离线条目不能执行文件操作");
  if (!item.game_dir) return Error("条目没有可靠的实际游戏目录");
  Result<fs::path> d = paths::guard_no_links(*item.game_dir);
  if (!d) return d.error();
  bool registered = false;
  for (const ContextPath& g : context.game_dirs) registered = registered || entry_is(g, *d);
  if (!registered) return Error("所属游戏目录已移除，请刷新");
  // Passing false keeps the whole game directory and its content containers off limits, so an item
  // record pointing at mods itself is refused before its kind is considered.
  Result<fs::path> c = check_not_protected(context, item.path, false);
  if (!c) return c.error();
  std::optional<fs::path> parent = parent_of(*c);
  if (!parent) return Error("条目缺少父目录");
  fs::path container;
  switch (item.kind) {
    case ItemKind::World: container = *d / "saves"; break;
    case ItemKind::ResourcePack: container = *d / "resourcepacks"; break;
    case ItemKind::Mod: container = *d / "mods"; break;
    case ItemKind::ShaderPack: container = *d / "shaderpacks"; break;
    // A data pack sits two levels deeper than a world. For /g/saves/W/datapacks/p.zip the parent
    // is /g/saves/W/datapacks, the world is /g/saves/W and its parent must match /g/saves. The
    // folder name datapacks is verified only by the common comparison after the switch.
    case ItemKind::DataPack: {
      std::optional<fs::path> world = parent_of(*parent);
      if (!world) return Error("数据包没有所属存档");
      std::optional<fs::path> saves = parent_of(*world);
      if (!saves) return Error("存档缺少父目录");
      if (!same_key(*saves, *d / "saves")) return Error("数据包不位于所选游戏目录的存档内");
      container = *world / "datapacks";
      break;
    }
    case ItemKind::Version:
    case ItemKind::Instance: return Error("整个游戏目录不能直接执行此操作；版本定义只支持明确范围的回收站删除");
  }
  // The match is exact rather than "somewhere below": with game directory /g, the mod
  // /g/mods/a.jar passes and /g/mods/sub/a.jar is refused.
  if (!same_key(*parent, container)) return Error("条目物理路径与所属内容目录不一致，请刷新");
  return c;
}

Result<fs::path> check_target_parent(const OperationContext& context, ItemKind kind, const fs::path& target,
                                     bool is_backup) {
  Result<fs::path> guarded = paths::guard_no_links(target);
  if (!guarded) return guarded.error();
  const fs::path& t = *guarded;
  struct stat st {};
  if (::stat(t.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Error("目标必须是已有目录");
  // For a backup the kind plays no part. The direction is the opposite of check_not_protected: a
  // target at or below a registered directory is refused, while a folder that merely contains one
  // passes these loops.
  if (is_backup) {
    for (const ContextPath& r : context.roots) {
      if (contains_path(r.stored, t) || contains_path(r.canonical, t)) return Error("备份必须保存在已添加游戏目录之外");
    }
    for (const ContextPath& g : context.game_dirs) {
      if (contains_path(g.stored, t) || contains_path(g.canonical, t)) return Error("备份必须保存在已添加游戏目录之外");
    }
  } else {
    const char* folder = nullptr;
    switch (kind) {
      case ItemKind::World: folder = "saves"; break;
      case ItemKind::ResourcePack: folder = "resourcepacks"; break;
      case ItemKind::Mod: folder = "mods"; break;
      case ItemKind::ShaderPack: folder = "shaderpacks"; break;
      // DataPack leaves folder null and is handled in the loop below. Version and Instance do too,
      // but no branch there can match them, so they end in the error.
      default: break;
    }
    bool matched = false;
    for (const ContextPath& g : context.game_dirs) {
      if (folder != nullptr) {
        // Plain assignment is enough because the loop stops at the first match; otherwise a later
        // game directory would overwrite the result.
        matched = entry_is(g, t, folder);
      } else if (kind == ItemKind::DataPack) {
        // For /g/saves/W/datapacks, two steps up give /g/saves, which must be the saves folder of
        // this game directory; the last comparison then fixes the name datapacks.
        std::optional<fs::path> world = parent_of(t);
        std::optional<fs::path> saves = world ? parent_of(*world) : std::nullopt;
        matched = saves && entry_is(g, *saves, "saves") && same_key(t, *world / "datapacks");
      }
      if (matched) break;
    }
    if (!matched) {
      return Error(
          "目标应为已添加游戏目录内对应的 saves/resourcepacks/mods/shaderpacks，数据包目标应为某存档的 datapacks");
    }
  }
  for (const ContextPath& p : context.protected_paths) {
    // Only an exact match is refused, so a folder below the home directory can still be a target.
    // The entry whose stored path is the data directory is exempt from this refusal.
    if (entry_is(p, t) && !same_key(p.stored, context.data_dir)) return Error("目标目录受保护");
  }
  return t;
}

}  // namespace larkspan::operations
