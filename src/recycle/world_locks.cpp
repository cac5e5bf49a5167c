/*
 * Turns units into world folders and takes one shared lock per world. worlds_of derives the
 * folders from a unit's kind and paths, lock_worlds drops those whose lock file it has already
 * handled, and lock_world opens and locks the rest. The first error ends the whole run, and the
 * open descriptors are the only record of what is locked.
 */
#include "recycle/world_locks.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>

#include "paths/paths.hpp"
#include "platform/fileops_lock.hpp"
#include "platform/os_error.hpp"

namespace larkspan::operations {
namespace {

namespace fs = std::filesystem;
using records::ItemKind;
using records::Unit;

constexpr const char* kLockFileName = "session.lock";

// The folder holding `path`; none for a root (or an empty path).
std::optional<fs::path> parent_of(fs::path path) {
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();  // "a/b/" is "a/b"
  // A bare name such as "a" still passes and yields an empty parent; only the next step up, from
  // "", gives none.
  if (!path.has_relative_path()) return std::nullopt;
  return path.parent_path();
}

// Finds the world of a data pack: "/g/saves/W/datapacks/p.zip" gives "/g/saves/W". A path too
// short for two steps, such as "/p.zip", gives none.
std::optional<fs::path> grandparent_of(const fs::path& path) {
  std::optional<fs::path> parent = parent_of(path);
  if (!parent) return std::nullopt;
  return parent_of(*parent);
}

// Every folder of the instance's "saves" (links and files do not count); a missing "saves" adds none.
Status add_saves(const fs::path& instance, std::vector<fs::path>& worlds) {
  const fs::path saves = instance / "saves";
  struct stat st {};
  // stat follows links, so a "saves" that links to an existing folder gets past this test and is
  // refused with an error by the guard below, not silently skipped.
  if (::stat(saves.c_str(), &st) != 0) return {};
  Result<fs::path> resolved = paths::guard_no_links(saves);
  if (!resolved) return resolved.error();
  Result<platform::DirHandle> dir = paths::open_dir_checked(*resolved);
  if (!dir) return dir.error();
  Result<std::vector<platform::DirEntry>> entries = dir->list();
  if (!entries) return entries.error();
  for (const platform::DirEntry& entry : *entries) {
    if (entry.stat.type == platform::EntryType::Directory) worlds.push_back(saves / entry.name);
  }
  return {};
}

// A data pack counts for the world it leaves and the one it enters, while a world counts by its
// source alone. The list may hold the same world twice, and it is empty for a unit that touches
// none.
Result<std::vector<fs::path>> worlds_of(const Unit& unit) {
  std::vector<fs::path> worlds;
  if (unit.kind == ItemKind::World) worlds.push_back(unit.source);
  if (unit.kind == ItemKind::DataPack) {
    if (std::optional<fs::path> world = grandparent_of(unit.source)) worlds.push_back(*world);
  }
  if (unit.whole_instance) {
    if (Status ok = add_saves(unit.source, worlds); !ok) return ok.error();
  }
  if (unit.kind == ItemKind::DataPack && unit.destination) {
    if (std::optional<fs::path> world = grandparent_of(*unit.destination)) worlds.push_back(*world);
  }
  return worlds;
}

// Locks one world; nothing when it has no lock file.
Result<std::optional<platform::UniqueFd>> lock_world(const fs::path& world, const fs::path& lock_file) {
  struct stat st {};
  // lstat, so that a link named like the lock file, even a dangling one, is found here and goes on
  // to the link guard instead of passing for a missing file.
  if (::lstat(lock_file.c_str(), &st) != 0) {
    // ENOTDIR: the "world" is a file, which has no lock file either.
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<platform::UniqueFd>();
    return platform::last_os_error();
  }
  Result<fs::path> resolved = paths::guard_no_links(lock_file);
  if (!resolved) return resolved.error();
  const std::string shown = paths::display_text(world);
  Result<platform::UniqueFd> fd = platform::open_lock_file(*resolved);
  if (!fd) return Error("存档可能正在使用或无写权限，请退出游戏：" + shown, fd.error());
  // A failed attempt and a lock held elsewhere (false) give the same message; only the former has
  // a cause to attach. Either way the descriptor closes on return.
  Result<bool> taken = platform::try_lock_shared_whole(fd->get());
  if (!taken) return Error("存档运行锁被占用，请退出游戏：" + shown, taken.error());
  if (!*taken) return Error("存档运行锁被占用，请退出游戏：" + shown);
  // The lock lasts as long as this descriptor is open, so ownership has to move out to the caller.
  return std::optional<platform::UniqueFd>(std::move(fd).value());
}

}  // namespace

Result<std::vector<platform::UniqueFd>> lock_worlds(const std::vector<Unit>& units) {
  // On a failure the handles already taken close (and unlock) as this vector goes away.
  std::vector<platform::UniqueFd> locks;
  std::unordered_set<std::string> seen;
  for (const Unit& unit : units) {
    Result<std::vector<fs::path>> worlds = worlds_of(unit);
    if (!worlds) return worlds.error();
    for (const fs::path& world : *worlds) {
      const fs::path lock_file = world / kLockFileName;
      // The key is recorded before the lock is tried, so a world without a lock file is not looked
      // at again either. A pack renamed from "W/datapacks/a.zip" to "W/datapacks/b.zip" lists W
      // twice, and the second is skipped here.
      if (!seen.insert(paths::compare_key(lock_file)).second) continue;
      Result<std::optional<platform::UniqueFd>> lock = lock_world(world, lock_file);
      if (!lock) return lock.error();
      if (*lock) locks.push_back(std::move(**lock));
    }
  }
  return locks;
}

}  // namespace larkspan::operations
