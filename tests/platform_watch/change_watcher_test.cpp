// The recursive inotify watcher: notifications for changes below a watched directory, including
// directories that appear after the watch started, and none for excluded directories.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/watch_inotify.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::platform {
namespace {

// Gathers notices from the watcher and lets the test thread wait for them. The mutex guards the
// list, which only grows. The handler keeps a pointer to this object, so it has to outlive the
// watcher: the tests declare it first, which destroys it last.
struct Collected {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<ChangeKind, std::filesystem::path>> notices;

  WatchHandler handler() {
    return [this](WatchNotification notification) {
      // Other kinds of notification are not recorded, though they still wake the waiting thread. A
      // notice with several paths becomes one entry for each path.
      if (auto* notice = std::get_if<ChangeNotice>(&notification)) {
        std::lock_guard lock(mutex);
        for (const auto& path : notice->paths) notices.emplace_back(notice->kind, path);
      }
      changed.notify_all();
    };
  }

  // The list is searched before the first wait, so a notice that came earlier counts. For the same
  // reason, waiting twice for the same kind and path succeeds at once the second time.
  bool wait_for(ChangeKind kind, const std::filesystem::path& path) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), [&] {
      for (const auto& [k, p] : notices) {
        if (k == kind && p == path) return true;
      }
      return false;
    });
  }

  bool any_below(const std::filesystem::path& dir) {
    std::lock_guard lock(mutex);
    for (const auto& [k, p] : notices) {
      const auto text = p.native();
      // With the slash, /r/data covers /r/data/index.db but not /r/database.
      if (text == dir.native() || text.starts_with(dir.native() + "/")) return true;
    }
    return false;
  }
};

TEST(ChangeWatcher, ReportsChangesBelowTheTreeAndSkipsExcludedDirectories) {
  testing::TempDir dir;
  // Notices are compared by exact path, which would fail if the temporary folder were reached
  // through a symbolic link.
  const auto root = std::filesystem::canonical(dir.path());
  dir.mkdir("a/b");
  dir.mkdir("data");
  Collected collected;
  Result<std::unique_ptr<ChangeWatcher>> watcher = ChangeWatcher::create(collected.handler(), {root / "data"});
  ASSERT_TRUE(watcher.ok()) << watcher.error().chain();
  ASSERT_TRUE((*watcher)->watch_recursive(root).ok());
  EXPECT_EQ((*watcher)->watch_count(), 3u);  // root, a, a/b; not data

  dir.write("a/b/file.txt", "1");
  EXPECT_TRUE(collected.wait_for(ChangeKind::Create, root / "a/b/file.txt"));

  // A directory made after the watch started is watched from then on.
  dir.mkdir("new");
  ASSERT_TRUE(collected.wait_for(ChangeKind::Create, root / "new"));
  // The notice alone does not show that the new directory is already watched. The pause gives the
  // watcher time for that before the file is written.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  dir.write("new/inside.txt", "2");
  EXPECT_TRUE(collected.wait_for(ChangeKind::Create, root / "new/inside.txt"));

  // A rename inside the tree is expected as a removal of the old path and a creation of the new
  // one.
  std::filesystem::rename(root / "a/b", root / "a/c");
  EXPECT_TRUE(collected.wait_for(ChangeKind::Remove, root / "a/b"));
  EXPECT_TRUE(collected.wait_for(ChangeKind::Create, root / "a/c"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  dir.write("a/c/moved.txt", "3");
  // An inotify watch follows the directory itself and not its name, so a stale path would be
  // reported here as a/b/moved.txt.
  EXPECT_TRUE(collected.wait_for(ChangeKind::Create, root / "a/c/moved.txt"));

  std::filesystem::remove(root / "a/c/moved.txt");
  EXPECT_TRUE(collected.wait_for(ChangeKind::Remove, root / "a/c/moved.txt"));

  dir.write("data/index.db", "x");
  // Absence cannot be waited for. The marker is written after the excluded file, so once its
  // notice is in, one for data should have come before it.
  dir.write("marker.txt", "x");
  EXPECT_TRUE(collected.wait_for(ChangeKind::Create, root / "marker.txt"));
  EXPECT_FALSE(collected.any_below(root / "data"));
}

TEST(ChangeWatcher, RefusesWhatIsNoDirectory) {
  testing::TempDir dir;
  Collected collected;
  auto watcher = ChangeWatcher::create(collected.handler());
  ASSERT_TRUE(watcher.ok());
  EXPECT_FALSE((*watcher)->watch_recursive(dir.path() / "missing").ok());
  EXPECT_FALSE((*watcher)->watch_recursive(dir.write("file", "x")).ok());
}

}  // namespace
}  // namespace larkspan::platform
