// The size walk with listings read ahead on other threads, during the walk or before it, must add up
// exactly like the walk alone.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/dir_handle.hpp"
#include "platform/stat_pool.hpp"
#include "scanner/listing_pool.hpp"
#include "scanner/size_measure.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::scanner {
namespace {

namespace fs = std::filesystem;

struct Walked {
  Result<SizeTotal> total = Error("not walked");
  uint64_t files_seen = 0;
  std::size_t cached_directories = 0;
};

Walked walk(const fs::path& root, SizeCache& cache, ListingPool* pool, const std::atomic<bool>& cancel) {
  SizeStepState state{records::ItemKind::Instance, true, cache, {}, 0, nullptr, 0, 0, "", pool};
  Walked walked;
  walked.total = walk_directory_size(root, state, cancel);
  walked.files_seen = state.files_seen;
  walked.cached_directories = cache.size();
  return walked;
}

void read_ahead(ListingPool& pool, const fs::path& folder) {
  Result<platform::DirHandle> opened = platform::DirHandle::open(folder);
  ASSERT_TRUE(opened.ok()) << opened.error().message();
  Result<platform::FileStat> stat = opened->stat_self();
  ASSERT_TRUE(stat.ok()) << stat.error().message();
  pool.read_ahead(std::move(*opened), *stat);
}

// An instance folder: nested folders of different widths, an empty one, a link, and "versions",
// which a root instance leaves out.
fs::path make_instance(const testing::TempDir& dir) {
  for (int i = 0; i < 40; ++i) {
    const std::string folder = "mc/saves/w" + std::to_string(i);
    for (int f = 0; f <= i % 7; ++f)
      dir.write(folder + "/f" + std::to_string(f), std::string(static_cast<size_t>(i + f), 'a'));
    for (int f = 0; f < 3 * (i % 3); ++f) dir.write(folder + "/region/r" + std::to_string(f), std::string(100, 'r'));
    if (i % 5 == 0) dir.write(folder + "/data/deep/deeper/x", "xyz");
  }
  for (int f = 0; f < 90; ++f)
    dir.write("mc/mods/m" + std::to_string(f) + ".jar", std::string(static_cast<size_t>(f), 'm'));
  dir.mkdir("mc/empty");
  dir.write("mc/versions/1.0/1.0.jar", std::string(5000, 'v'));
  fs::create_symlink(dir.path() / "mc/mods", dir.path() / "mc/saves/w3/link");
  return fs::canonical(dir.path() / "mc");
}

TEST(ListingPool, WalksWithHelpersAddUpLikeTheWalkAlone) {
  testing::TempDir dir;
  const fs::path root = make_instance(dir);
  const std::atomic<bool> cancel{false};

  for (bool seeded : {false, true}) {
    SCOPED_TRACE(seeded);
    // A seeded total stands for a folder measured earlier in the run: it is used, not walked.
    auto fresh_cache = [&] {
      SizeCache cache;
      if (seeded) cache.put(root / "saves/w7", SizeTotal{123456, false});
      return cache;
    };
    SizeCache alone_cache = fresh_cache();
    const Walked alone = walk(root, alone_cache, nullptr, cancel);
    ASSERT_TRUE(alone.total.ok()) << alone.total.error().message();
    EXPECT_FALSE(alone.total->complete);  // the link
    EXPECT_GT(alone.files_seen, 300U);

    for (unsigned helpers : {1U, 3U}) {
      for (unsigned stat_helpers : {0U, 2U}) {
        SCOPED_TRACE(std::to_string(helpers) + " helpers, " + std::to_string(stat_helpers) + " stat helpers");
        platform::StatPool stats(stat_helpers);
        ListingPool pool(helpers, &stats);
        for (int round = 0; round < 6; ++round) {
          // Every other round the whole tree is read ahead before the walk starts.
          if (round % 2 == 1) read_ahead(pool, root);
          SizeCache cache = fresh_cache();
          const Walked pooled = walk(root, cache, &pool, cancel);
          ASSERT_TRUE(pooled.total.ok()) << pooled.total.error().message();
          EXPECT_EQ(pooled.total->bytes, alone.total->bytes);
          EXPECT_EQ(pooled.total->complete, alone.total->complete);
          EXPECT_EQ(pooled.files_seen, alone.files_seen);
          EXPECT_EQ(pooled.cached_directories, alone.cached_directories);
          for (const char* folder : {"saves", "saves/w3", "saves/w10/data/deep", "mods", "empty"}) {
            const auto expected = alone_cache.find(root / folder);
            const auto found = cache.find(root / folder);
            ASSERT_EQ(found.has_value(), expected.has_value()) << folder;
            if (expected) {
              EXPECT_EQ(found->bytes, expected->bytes) << folder;
              EXPECT_EQ(found->complete, expected->complete) << folder;
            }
          }
        }
      }
    }
  }
}

// Only the directories a walk goes into are listed, whether read ahead before it, by the helpers
// during it, or by the walk itself: a version's walk lists its own folder alone, a game directory
// that is its own root never lists its "versions", whatever lies below them.
TEST(ListingPool, OnlyTheFoldersAWalkGoesIntoAreListed) {
  testing::TempDir dir;
  for (int w = 0; w < 5; ++w) dir.write("mc/saves/w" + std::to_string(w) + "/region/r.0.0.mca", "r");
  dir.write("mc/mods/a.jar", "jar");
  dir.write("mc/versions/1.0/1.0.jar", "jar");
  dir.write("mc/versions/1.0/natives/deep/x.so", "so");
  for (int m = 0; m < 20; ++m) dir.write("mc/versions/iso/mods/sub" + std::to_string(m) + "/m.jar", "jar");
  const fs::path root = fs::canonical(dir.path() / "mc");
  const std::atomic<bool> cancel{false};
  struct Case {
    const char* name;
    records::ItemKind kind;
    fs::path walked;
    bool path_is_root;
    bool read_ahead;
    std::size_t listed;  // the directories the walk goes into
  };
  const std::vector<Case> cases = {
      // mc, saves, five worlds and their region folders, mods
      {"root instance", records::ItemKind::Instance, root, true, false, 13},
      {"root instance read ahead", records::ItemKind::Instance, root, true, true, 13},
      {"version", records::ItemKind::Version, root / "versions/1.0", false, false, 1},
      {"version read ahead", records::ItemKind::Version, root / "versions/1.0", false, true, 1},
      // iso, mods and its twenty folders
      {"isolated instance", records::ItemKind::Instance, root / "versions/iso", false, false, 22},
  };
  for (const Case& c : cases) {
    for (unsigned helpers : {0U, 3U}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(helpers) + " helpers");
      platform::StatPool stats(helpers);
      ListingPool pool(helpers, &stats);
      if (c.read_ahead) {
        Result<platform::DirHandle> opened = platform::DirHandle::open(c.walked);
        ASSERT_TRUE(opened.ok());
        Result<platform::FileStat> stat = opened->stat_self();
        ASSERT_TRUE(stat.ok());
        pool.read_ahead(std::move(*opened), *stat, top_folders_walked(c.kind, c.path_is_root));
        // Time for the helpers to read as far ahead as they would.
        if (helpers > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      SizeCache cache;
      SizeStepState state{c.kind, c.path_is_root, cache, {}, 0, nullptr, 0, 0, "", &pool};
      const Result<SizeTotal> total = walk_directory_size(c.walked, state, cancel);
      ASSERT_TRUE(total.ok()) << total.error().message();
      EXPECT_EQ(pool.directories_listed(), c.listed);
    }
  }
}

// A folder read ahead and then replaced by another of the same name before its walk: the walk
// measures the folder that is there now. The read-ahead of the old one, which no walk takes, ends
// with the pool.
TEST(ListingPool, AFolderReplacedAfterItsReadAheadIsWalkedAsItIsNow) {
  const std::atomic<bool> cancel{false};
  for (unsigned helpers : {0U, 3U}) {
    SCOPED_TRACE(std::to_string(helpers) + " helpers");
    testing::TempDir dir;
    dir.write("mc/old", std::string(10, 'o'));
    const fs::path root = fs::canonical(dir.path() / "mc");
    platform::StatPool stats(helpers);
    ListingPool pool(helpers, &stats);
    read_ahead(pool, root);
    if (helpers > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fs::rename(root, dir.path() / "mc-before");
    dir.write("mc/new", std::string(20, 'n'));
    dir.write("mc/sub/deeper", std::string(5, 'd'));

    SizeCache cache;
    const Walked walked = walk(root, cache, &pool, cancel);
    ASSERT_TRUE(walked.total.ok()) << walked.total.error().message();
    EXPECT_EQ(walked.total->bytes, 25U);
    EXPECT_TRUE(walked.total->complete);
    EXPECT_EQ(walked.files_seen, 2U);
  }
}

// Cancelling while helpers are reading ahead ends the walk with the cancel error or lets it finish;
// either way nothing is left running on what the walk dropped (the sanitizers would see it).
TEST(ListingPool, CancellingAWalkWhileHelpersReadAhead) {
  testing::TempDir dir;
  for (int i = 0; i < 150; ++i) {
    for (int f = 0; f < 12; ++f) dir.write("mc/d" + std::to_string(i) + "/s/f" + std::to_string(f), "x");
  }
  const fs::path root = fs::canonical(dir.path() / "mc");
  platform::StatPool stats(2);
  ListingPool pool(3, &stats);
  for (int round = 0; round < 20; ++round) {
    std::atomic<bool> cancel{false};
    std::thread canceller([&cancel, round] {
      std::this_thread::sleep_for(std::chrono::microseconds(50 * round));
      cancel.store(true);
    });
    SizeCache cache;
    const Walked walked = walk(root, cache, &pool, cancel);
    canceller.join();
    if (!walked.total.ok()) {
      EXPECT_EQ(walked.total.error().message(), "扫描已取消");
    } else {
      EXPECT_EQ(walked.total->bytes, 150U * 12U);
    }
  }
}

}  // namespace
}  // namespace larkspan::scanner
