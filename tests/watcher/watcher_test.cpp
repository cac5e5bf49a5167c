// The directory watcher: registrations, the mapping of notifications to changed paths, batching
// after the quiet period, identity checks and the classification of batches.

#include <gtest/gtest.h>

#include <thread>

#include "support/temp_dir.hpp"
#include "watcher/watcher.hpp"

namespace larkspan::watcher {
namespace {

using namespace std::chrono_literals;
using platform::ChangeKind;
using platform::ChangeNotice;

// Polls like the controller (every 50 ms) for `duration`, collecting the batches.
std::vector<WatchBatch> poll_for(Watcher& watcher, Clock::duration duration) {
  std::vector<WatchBatch> batches;
  const auto end = Clock::now() + duration;
  while (Clock::now() < end) {
    if (auto batch = poll(watcher)) batches.push_back(std::move(*batch));
    std::this_thread::sleep_for(50ms);
  }
  return batches;
}

// Polls until a batch comes (a loaded machine may take long), then on for `settle` to collect any
// further batch.
std::vector<WatchBatch> poll_until_batch(Watcher& watcher, Clock::duration settle) {
  std::vector<WatchBatch> batches;
  const auto deadline = Clock::now() + 60s;
  while (batches.empty() && Clock::now() < deadline) {
    if (auto batch = poll(watcher)) {
      batches.push_back(std::move(*batch));
    } else {
      std::this_thread::sleep_for(50ms);
    }
  }
  for (WatchBatch& batch : poll_for(watcher, settle)) batches.push_back(std::move(batch));
  return batches;
}

TEST(Watcher, ChangesBelowARootGiveOneBatchAfterTheQuietPeriodAndTheDataDirectoryNone) {
  testing::TempDir dir;
  const auto root = std::filesystem::canonical(dir.path()) / "mc";
  const auto data = root / "larkspan-data";
  dir.write("mc/mods/a.jar", "a");
  dir.mkdir("mc/larkspan-data");
  Result<Watcher> watcher = start(kQuietPeriod, {data});
  ASSERT_TRUE(watcher.ok()) << watcher.error().chain();
  Result<std::vector<std::string>> issues = rebuild(*watcher, {root});
  ASSERT_TRUE(issues.ok());
  EXPECT_TRUE(issues->empty());
  ASSERT_EQ(watcher->roots.size(), 1u);
  EXPECT_TRUE(poll_for(*watcher, 1200ms).empty());  // the first registration asks for nothing

  dir.write("mc/mods/b.jar", "b");                                    // create
  dir.write("mc/mods/a.jar", "changed");                              // change
  std::filesystem::rename(root / "mods/b.jar", root / "mods/c.jar");  // rename
  std::filesystem::remove(root / "mods/a.jar");                       // remove
  const std::vector<WatchBatch> batches = poll_until_batch(*watcher, 1500ms);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_FALSE(batches[0].full_refresh);
  EXPECT_EQ(batches[0].paths,
            (std::vector<std::filesystem::path>{root / "mods/a.jar", root / "mods/b.jar", root / "mods/c.jar"}));

  dir.write("mc/larkspan-data/index.db", "x");
  dir.write("mc/larkspan-data/index.db-wal", "y");
  std::filesystem::remove(root / "larkspan-data/index.db-wal");
  EXPECT_TRUE(poll_for(*watcher, 1500ms).empty());
}

struct ManualWatcher : ::testing::Test {
  testing::TempDir dir;
  std::filesystem::path root = std::filesystem::canonical(dir.path());
  std::optional<platform::Sender<platform::WatchNotification>> sender;
  Watcher watcher;
  Clock::time_point t0 = Clock::now();

  void SetUp() override {
    auto [s, r] = platform::make_channel<platform::WatchNotification>(kNotificationCapacity);
    sender.emplace(std::move(s));
    watcher.events.emplace(std::move(r));
    watcher.overflowed = std::make_shared<std::atomic<bool>>(false);
    watcher.roots = {root};
    watcher.quiet_period = kQuietPeriod;
    watcher.last_identity_check = t0;
    watcher.identities[root.native()] = *file_identity(root);
  }
  void notify(ChangeKind kind, std::vector<std::filesystem::path> paths, bool rescan = false) {
    ASSERT_FALSE(sender->try_send(ChangeNotice{kind, std::move(paths), rescan}).has_value());
  }
};

TEST_F(ManualWatcher, QuietPeriodAndThreeSecondLimit) {
  dir.write("f.txt", "x");
  notify(ChangeKind::Modify, {root / "f.txt"});
  EXPECT_FALSE(poll_at(watcher, t0));
  EXPECT_FALSE(poll_at(watcher, t0 + 899ms));
  auto batch = poll_at(watcher, t0 + 900ms);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->paths, std::vector<std::filesystem::path>{root / "f.txt"});
  EXPECT_FALSE(batch->full_refresh);

  // One change every 500 ms: the batch comes 3 s after the first.
  const auto t1 = t0 + 10s;
  watcher.last_identity_check = t1;
  for (int i = 0; i < 6; ++i) {
    notify(ChangeKind::Modify, {root / "f.txt"});
    EXPECT_FALSE(poll_at(watcher, t1 + i * 500ms)) << i;
  }
  notify(ChangeKind::Modify, {root / "f.txt"});
  EXPECT_TRUE(poll_at(watcher, t1 + 3000ms));
}

TEST_F(ManualWatcher, MappingOfNotifications) {
  dir.write("kept/x.txt", "x");
  notify(ChangeKind::Access, {root / "kept/x.txt"});
  EXPECT_FALSE(poll_at(watcher, t0 + 2s));  // access never starts a batch

  // Two spellings of one key keep the last; a deleted file in a deleted folder is kept because its
  // nearest existing ancestor is checked; paths outside every root are ignored.
  notify(ChangeKind::Create, {root / "kept/x.txt"});
  notify(ChangeKind::Modify, {root / "kept/x.txt"});
  notify(ChangeKind::Remove, {root / "gone/deeper/y.txt"});
  notify(ChangeKind::Modify, {"/elsewhere/z"});
  EXPECT_FALSE(poll_at(watcher, t0 + 3s));  // changes are noted at the poll that reads them
  auto batch = poll_at(watcher, t0 + 3900ms);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->paths, (std::vector<std::filesystem::path>{root / "gone/deeper/y.txt", root / "kept/x.txt"}));

  // A change below a link is ignored.
  dir.mkdir("target");
  std::filesystem::create_directory_symlink(root / "target", root / "link");
  notify(ChangeKind::Create, {root / "link/new.txt"});
  EXPECT_FALSE(poll_at(watcher, t0 + 10s));
  EXPECT_FALSE(poll_at(watcher, t0 + 14s));

  // Overflow and the rescan flag ask for a full refresh.
  watcher.overflowed->store(true);
  EXPECT_FALSE(poll_at(watcher, t0 + 20s));
  auto full = poll_at(watcher, t0 + 21s);
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->full_refresh);
  EXPECT_TRUE(full->paths.empty());
  notify(ChangeKind::Other, {}, true);
  EXPECT_FALSE(poll_at(watcher, t0 + 30s));
  EXPECT_TRUE(poll_at(watcher, t0 + 31s)->full_refresh);
}

TEST_F(ManualWatcher, RemovedOrReplacedRootAsksForRestartAndFullRefresh) {
  notify(ChangeKind::Remove, {root});
  EXPECT_FALSE(poll_at(watcher, t0 + 1s));
  auto batch = poll_at(watcher, t0 + 2s);
  ASSERT_TRUE(batch);
  EXPECT_TRUE(batch->full_refresh);
  EXPECT_TRUE(watcher.needs_restart);
  EXPECT_TRUE(watcher.needs_retry);

  // Identity check: a root replaced by a new directory of the same name.
  watcher.needs_retry = false;
  watcher.needs_restart = false;
  const auto sub = dir.mkdir("sub");
  watcher.roots = {sub};
  watcher.identities = {{sub.native(), *file_identity(sub)}};
  std::filesystem::rename(sub, root / "sub-old");
  dir.mkdir("sub");
  watcher.last_identity_check = t0;
  EXPECT_FALSE(poll_at(watcher, t0 + 4s));
  EXPECT_FALSE(watcher.needs_restart);
  poll_at(watcher, t0 + 5s);
  EXPECT_TRUE(watcher.needs_restart);
  EXPECT_TRUE(watcher.full_refresh);
}

TEST(WatcherRebuild, OuterRootsOnlyAndIssuesForMissingOrFileRoots) {
  testing::TempDir dir;
  const auto base = std::filesystem::canonical(dir.path());
  dir.mkdir("Games/Instances/A");
  dir.mkdir("Games 2");
  dir.write("file", "x");
  Result<Watcher> watcher = start(kQuietPeriod);
  ASSERT_TRUE(watcher.ok());
  auto issues = rebuild(*watcher,
                        {base / "Games/Instances/A", base / "Games", base / "Games 2", base / "missing", base / "file"});
  ASSERT_TRUE(issues.ok());
  EXPECT_EQ(watcher->roots, (std::vector<std::filesystem::path>{base / "Games", base / "Games 2"}));
  ASSERT_EQ(issues->size(), 2u);
  EXPECT_TRUE((*issues)[0].starts_with("无法监控 " + (base / "missing").string() + "："));
  EXPECT_EQ((*issues)[1], "监控目录不是文件夹：" + (base / "file").string());
  EXPECT_TRUE(watcher->needs_retry);
  EXPECT_FALSE(watcher->full_refresh);

  // Once the directory exists, the retry registers it and asks for a full refresh.
  dir.mkdir("missing");
  issues = rebuild(*watcher, {base / "Games", base / "missing"});
  ASSERT_TRUE(issues.ok());
  EXPECT_TRUE(issues->empty());
  EXPECT_TRUE(watcher->full_refresh);
  EXPECT_FALSE(watcher->needs_retry);

  // The watch switch off: an empty set, nothing registered.
  issues = rebuild(*watcher, {});
  ASSERT_TRUE(issues.ok());
  EXPECT_TRUE(watcher->roots.empty());
}

TEST(WatchBatchClassification, VersionJsonAndLauncherProfilesAskForAFullRefresh) {
  struct Case {
    const char* path;
    bool full;
  };
  for (const Case& c : std::vector<Case>{{"/g/versions/1.20.1/1.20.1.json", true},
                                         {"/g/VERSIONS/1.20.1/1.20.1.Json", true},
                                         {"/x/launcher_profiles.json", true},
                                         {"/x/Launcher_Profiles.JSON", true},
                                         {"/g/versions/1.20.1.json", false},
                                         {"/g/versions/1.20.1/config/x.json", false},
                                         {"/g/versions/1.20.1/.json", false}}) {
    EXPECT_EQ(needs_full_refresh(WatchBatch{{c.path}, false}), c.full) << c.path;
  }
  EXPECT_TRUE(needs_full_refresh(WatchBatch{{}, true}));
  EXPECT_TRUE(is_within("/g/", "/g/mods"));
  EXPECT_TRUE(is_within("/g", "/g"));
  EXPECT_FALSE(is_within("/g", "/g2"));
}

}  // namespace
}  // namespace larkspan::watcher
