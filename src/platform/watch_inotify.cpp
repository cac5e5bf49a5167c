/*
 * Keeps one inotify watch per directory of a tree and turns the kernel's raw events into
 * ChangeNotice values for a handler. create() opens the inotify descriptor and an eventfd, then
 * starts a thread in run(), which sleeps in poll, drains the queue and passes each block to
 * handle_buffer(). Callers add trees on their own thread while the event thread adds and drops
 * trees itself, so watches_, the map from watch number to directory path, is touched only under
 * mutex_. Destruction signals the eventfd and joins the thread before the descriptors close.
 */
#include "platform/watch_inotify.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <exception>
#include <system_error>

#include "platform/dir_handle.hpp"
#include "platform/os_error.hpp"
#include "platform/path_text.hpp"

namespace larkspan::platform {

namespace {

// Reads and opens are not asked for, so listing a tree raises no events of its own. IN_ONLYDIR
// makes the add fail if a directory has meanwhile been replaced by a file, and IN_EXCL_UNLINK
// silences files already unlinked but still open.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR |
                                IN_EXCL_UNLINK;

// Comparison on the raw text, separator '/': the path equals the key or lies below it.
bool at_or_below(const std::string& path, const std::string& key) {
  if (path.size() < key.size() || path.compare(0, key.size(), key) != 0) return false;
  // The character after the key must be a separator: with key "/m/a", "/m/a/x" matches and "/m/ab"
  // does not. A key ending in '/', such as the root, already contains its separator.
  return path.size() == key.size() || key.back() == '/' || path[key.size()] == '/';
}

}  // namespace

Result<std::unique_ptr<ChangeWatcher>> ChangeWatcher::create(WatchHandler handler,
                                                             std::vector<std::filesystem::path> excluded) {
  UniqueFd inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!inotify.valid()) return last_os_error();
  UniqueFd wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!wake.valid()) return last_os_error();
  std::vector<std::string> keys;
  for (const std::filesystem::path& path : excluded) {
    if (!path.empty()) keys.push_back(path.lexically_normal().native());
  }
  std::unique_ptr<ChangeWatcher> watcher(
      new ChangeWatcher(std::move(inotify), std::move(wake), std::move(handler), std::move(keys)));
  try {
    // The thread keeps a raw pointer, which stays valid because returning the unique_ptr moves the
    // pointer, not the object. If the thread cannot start, thread_ is not joinable and the
    // destructor skips the join.
    watcher->thread_ = std::thread([raw = watcher.get()] { raw->run(); });
  } catch (const std::system_error& e) {
    return os_error(e.code().value());
  }
  return watcher;
}

ChangeWatcher::ChangeWatcher(UniqueFd inotify, UniqueFd wake, WatchHandler handler, std::vector<std::string> excluded_keys)
    : inotify_(std::move(inotify)),
      wake_(std::move(wake)),
      handler_(std::move(handler)),
      excluded_keys_(std::move(excluded_keys)) {}

ChangeWatcher::~ChangeWatcher() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_.get(), &one, sizeof one);
    thread_.join();
  }
}

std::size_t ChangeWatcher::watch_count() const {
  std::lock_guard lock(mutex_);
  return watches_.size();
}

bool ChangeWatcher::excluded(const std::filesystem::path& path) const {
  for (const std::string& key : excluded_keys_) {
    if (at_or_below(path.native(), key)) return true;
  }
  return false;
}

Status ChangeWatcher::watch_recursive(const std::filesystem::path& directory) { return add_tree(directory, true); }

Status ChangeWatcher::add_tree(const std::filesystem::path& top, bool top_must_succeed) {
  if (excluded(top)) return {};
  std::deque<std::filesystem::path> pending{top};
  std::optional<uint64_t> device;
  bool first = true;
  while (!pending.empty()) {
    std::filesystem::path dir = std::move(pending.front());
    pending.pop_front();
    // The watch goes in before the directory is listed, so a subdirectory made in between shows up
    // in the listing, as an event, or both. Watching the same directory twice is harmless: the
    // kernel returns the same number and the map entry is overwritten.
    const int wd = ::inotify_add_watch(inotify_.get(), dir.c_str(), kWatchMask);
    if (wd < 0) {
      const int error = errno;
      if (error == ENOSPC) {
        limit_reached_.store(true);
        return Error(std::string(kWatchLimitMessage));
      }
      if (first && top_must_succeed) return os_error(error);
      first = false;
      continue;  // vanished or unreadable below the top: not watched
    }
    first = false;
    {
      std::lock_guard lock(mutex_);
      watches_[wd] = dir;
    }
    Result<DirHandle> handle = DirHandle::open(dir);
    if (!handle) continue;
    if (!device) {
      Result<FileStat> self = handle->stat_self();
      if (!self) continue;
      device = self->dev;
    }
    Result<std::vector<DirEntry>> entries = handle->list();
    if (!entries) continue;
    for (const DirEntry& entry : *entries) {
      if (entry.stat.type != EntryType::Directory || entry.stat.dev != *device) continue;
      std::filesystem::path child = dir / entry.name;
      if (!excluded(child)) pending.push_back(std::move(child));
    }
  }
  return {};
}

void ChangeWatcher::remove_tree(const std::filesystem::path& top) {
  std::lock_guard lock(mutex_);
  for (auto it = watches_.begin(); it != watches_.end();) {
    if (at_or_below(it->second.native(), top.native())) {
      ::inotify_rm_watch(inotify_.get(), it->first);
      it = watches_.erase(it);
    } else {
      ++it;
    }
  }
}

void ChangeWatcher::handle_buffer(const char* data, std::size_t length) {
  std::size_t offset = 0;
  while (offset + sizeof(inotify_event) <= length) {
    inotify_event header;
    std::memcpy(&header, data + offset, sizeof header);
    const char* name_start = data + offset + sizeof(inotify_event);
    offset += sizeof(inotify_event) + header.len;
    if (offset > length) break;

    // Tested before the map lookup because an overflow event carries watch number -1, which
    // matches no entry and would be dropped.
    if (header.mask & IN_Q_OVERFLOW) {
      handler_(ChangeNotice{ChangeKind::Other, {}, true});
      continue;
    }
    std::filesystem::path dir;
    {
      // The lock covers only the lookup. It must be released before add_tree() and remove_tree(),
      // which take the same non-recursive mutex, and before the handler runs, which may call
      // watch_count().
      std::lock_guard lock(mutex_);
      auto found = watches_.find(header.wd);
      if (found == watches_.end()) continue;
      dir = found->second;
      if (header.mask & IN_IGNORED) {
        watches_.erase(found);
        continue;
      }
    }
    if (header.mask & IN_UNMOUNT) {
      handler_(ChangeNotice{ChangeKind::Other, {dir}, true});
      continue;
    }
    // The length includes NUL padding: "a.txt" may arrive with len 16, of which strnlen keeps 5.
    // Events about the watched directory itself have no name and resolve to its own path.
    const std::string name = header.len > 0 ? std::string(name_start, ::strnlen(name_start, header.len)) : std::string();
    const std::filesystem::path path = name.empty() ? dir : dir / name;
    if (excluded(path)) continue;

    const bool is_dir = (header.mask & IN_ISDIR) != 0;
    ChangeKind kind = ChangeKind::Modify;
    if (header.mask & (IN_CREATE | IN_MOVED_TO)) {
      kind = ChangeKind::Create;
      if (is_dir) {
        // Files made in it before its watch existed are covered by reporting the directory itself.
        (void)add_tree(path, false);
      }
    } else if (header.mask & (IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF)) {
      kind = ChangeKind::Remove;
      // A rename leaves the stored paths below it stale. For "/m/a" renamed to "/m/b", the watches
      // under "/m/a" go here and the IN_MOVED_TO event adds them again under "/m/b". Deleted
      // directories need no such step, since the kernel sends IN_IGNORED for them.
      if (is_dir && (header.mask & IN_MOVED_FROM)) remove_tree(path);
      if (header.mask & IN_MOVE_SELF) remove_tree(dir);
    }
    handler_(ChangeNotice{kind, {path}, false});
  }
}

void ChangeWatcher::run() {
  try {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      pollfd fds[2] = {{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
      const int ready = ::poll(fds, 2, -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        handler_(os_error(errno));
        return;
      }
      // Checked first so that a stop request wins over file events waiting at the same time.
      if (fds[1].revents != 0) return;
      if (fds[0].revents == 0) continue;
      for (;;) {
        const ssize_t length = ::read(inotify_.get(), buffer, sizeof buffer);
        if (length < 0) {
          if (errno == EINTR) continue;
          if (errno != EAGAIN) handler_(os_error(errno));
          break;
        }
        if (length == 0) break;
        handle_buffer(buffer, static_cast<std::size_t>(length));
      }
    }
  } catch (const std::exception& e) {
    // Nothing may leave the thread; the owner learns of the end through an error notification.
    try {
      handler_(Error(e.what()));
    } catch (...) {
    }
  } catch (...) {
  }
}

}  // namespace larkspan::platform
