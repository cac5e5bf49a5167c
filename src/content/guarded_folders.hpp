#pragma once
// The folders that hold the items of one refresh, each passed through the link guard and opened
// once: the reads and measurements of the items in a folder go through that one handle, instead of
// guarding and opening the folder again for every item in it.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dir_handle.hpp"

namespace larkspan::content {

struct GuardedFolder {
  std::filesystem::path canonical;  // as paths::guard_no_links returned it
  platform::DirHandle dir;          // opened with paths::open_dir_checked
};

// A path seen through its folder's handle: a plain name in a guarded folder, and no link.
struct GuardedEntry {
  std::shared_ptr<const GuardedFolder> folder;
  std::string name;
  platform::FileStat stat;  // read through the folder's handle

  // The path the link guard would have returned for the entry.
  std::filesystem::path canonical() const { return folder->canonical / name; }
};

// Safe to share between threads.
class GuardedFolders {
 public:
  // The entry of `path` in its folder, when the folder passes the guard and opens, and the last name
  // is a plain name (not empty, "." or "..") of an entry that exists and is no link. Nothing
  // otherwise: the caller then takes the path's own way, which gives each refusal its message.
  std::optional<GuardedEntry> entry(const std::filesystem::path& path);

 private:
  std::shared_ptr<const GuardedFolder> folder(const std::filesystem::path& path);

  std::mutex mutex_;
  // The folders used last, newest at the back. Items come folder by folder, so a few are enough.
  std::vector<std::pair<std::string, std::shared_ptr<const GuardedFolder>>> recent_;
};

}  // namespace larkspan::content
