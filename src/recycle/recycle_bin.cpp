/*
 * Recycles one file or folder by checking it in stages and then handing it to the trash code of
 * the platform layer. Path checks come first, then the parent folder is opened, and from there the
 * item is known by that handle, its name and the stat taken through it. The device number in that
 * stat drives both the disk check and the choice of trash. Each stage returns on failure, so the
 * item stays in place unless put_in_trash is reached.
 */
#include "recycle/recycle_bin.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "paths/paths.hpp"
#include "platform/fileops_mounts.hpp"
#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"

namespace larkspan::recycle {
namespace {

namespace fs = std::filesystem;

Error unsupported_path() { return Error("此路径不支持本程序的回收站操作，未删除"); }

}  // namespace

Result<platform::TrashedItem> move_to_recycle_bin(const fs::path& path, const std::atomic<bool>& cancel,
                                                  const platform::TrashPlaces& places) {
  if (cancel.load()) return Error("操作已取消，未删除");

  Result<fs::path> resolved = paths::guard_no_links(path);
  if (!resolved) return resolved.error();
  const fs::path& item = *resolved;

  // Only a named file or folder can go: not the root, not a FIFO, socket or device.
  const std::string name = item.filename().native();
  // "/" has no relative path, and a path ending in a slash has an empty filename; neither gives a
  // name to look up in the parent.
  if (!item.has_relative_path() || name.empty() || name == "." || name == "..") return unsupported_path();
  Result<platform::DirHandle> parent = paths::open_dir_checked(item.parent_path());
  if (!parent) return parent.error();
  Result<platform::FileStat> found = parent->stat(name);
  if (!found) return found.error();
  // The path was checked for links above, but a link may have taken the item's place since then.
  if (found->type == platform::EntryType::Symlink) {
    return Error("默认不跟随符号链接或重解析点：" + paths::display_text(item));
  }
  if (found->type != platform::EntryType::File && found->type != platform::EntryType::Directory) {
    return unsupported_path();
  }

  {
    // O_PATH needs no read permission on the item and O_NOFOLLOW keeps a link from being followed.
    // The block closes the probe before the move starts.
    platform::UniqueFd probe(::openat(parent->fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!probe.valid()) return platform::last_os_error();
    Result<bool> local = platform::is_local_fixed(probe.get(), static_cast<dev_t>(found->dev));
    if (!local) return local.error();
    if (!*local) return Error("回收站仅开放本机固定磁盘；网络/移动磁盘未删除");
  }

  platform::TrashSearch search = platform::find_trash(item, static_cast<dev_t>(found->dev), places);
  if (!search.trash) {
    Error refused("仅 Windows 提供已验证的回收站操作；未执行删除");
    // A reason reported by the search travels along as the cause of the refusal.
    if (search.problem) return Error(refused.message(), *search.problem);
    return refused;
  }

  Result<platform::TrashedItem> moved = platform::put_in_trash(*search.trash, *parent, name, item, *found);
  if (!moved) return Error("回收站操作未完成；请检查原路径，未执行永久删除", moved.error());

  struct stat after {};
  // lstat, so that even a dangling link at the old path counts as something still there.
  if (::lstat(item.c_str(), &after) == 0) return Error("回收站操作后源路径仍存在，请刷新检查");
  return moved;
}

Result<platform::TrashedItem> move_to_recycle_bin(const fs::path& path, const std::atomic<bool>& cancel) {
  return move_to_recycle_bin(path, cancel, platform::trash_places_from_environment());
}

void tidy_recycle_leftovers(const std::vector<fs::path>& folders, const platform::TrashPlaces& places) {
  // No result is looked at, so a trash that cannot be tidied does not keep the next one from its
  // turn.
  for (const platform::TrashDir& trash : platform::existing_trashes(places, folders)) platform::tidy_trash(trash);
}

void tidy_recycle_leftovers(const std::vector<fs::path>& folders) {
  tidy_recycle_leftovers(folders, platform::trash_places_from_environment());
}

}  // namespace larkspan::recycle
