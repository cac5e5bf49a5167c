#pragma once
// The file-system change watcher: recursive directory watches over inotify (one watch per directory,
// added as directories appear), with notifications delivered on a thread of the watcher's own.

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/unique_fd.hpp"
#include "records/error.hpp"

namespace larkspan::platform {

enum class ChangeKind { Any, Access, Create, Modify, Remove, Other };

struct ChangeNotice {
  ChangeKind kind = ChangeKind::Any;
  std::vector<std::filesystem::path> paths;
  // Set when the kernel's queue overflowed or a file system went away: changes were lost.
  bool rescan = false;
};

// A change, or an error of the watcher.
using WatchNotification = std::variant<ChangeNotice, Error>;
// Runs on the watcher's thread; must not block.
using WatchHandler = std::function<void(WatchNotification)>;

// Worded like a system error (it fills the {e} of the watcher's issue text); the bare ENOSPC text
// ("No space left on device") would mislead.
inline constexpr std::string_view kWatchLimitMessage =
    "limit of directory watches reached (fs.inotify.max_user_watches)";

class ChangeWatcher {
 public:
  // Starts the watcher's thread. Paths equal to or below an `excluded` directory are neither watched
  // nor reported.
  static Result<std::unique_ptr<ChangeWatcher>> create(WatchHandler handler,
                                                       std::vector<std::filesystem::path> excluded = {});
  ~ChangeWatcher();
  ChangeWatcher(const ChangeWatcher&) = delete;
  ChangeWatcher& operator=(const ChangeWatcher&) = delete;

  // Watches the directory and every directory below it on the same file system (links are not
  // followed). Fails when the directory itself cannot be watched, or when the system's watch limit
  // was reached on the way (the directories watched before stay watched; watch_limit_reached()).
  Status watch_recursive(const std::filesystem::path& directory);

  bool watch_limit_reached() const { return limit_reached_.load(); }
  // Number of directories watched now.
  std::size_t watch_count() const;

 private:
  ChangeWatcher(UniqueFd inotify, UniqueFd wake, WatchHandler handler, std::vector<std::string> excluded_keys);

  void run();
  void handle_buffer(const char* data, std::size_t length);
  // Adds watches for the tree; returns the first error for the top directory, or the limit error.
  Status add_tree(const std::filesystem::path& top, bool top_must_succeed);
  void remove_tree(const std::filesystem::path& top);
  bool excluded(const std::filesystem::path& path) const;

  UniqueFd inotify_;
  UniqueFd wake_;
  WatchHandler handler_;
  std::vector<std::string> excluded_keys_;
  mutable std::mutex mutex_;  // guards watches_
  std::map<int, std::filesystem::path> watches_;
  std::atomic<bool> limit_reached_{false};
  std::thread thread_;
};

}  // namespace larkspan::platform
