/*
 * Compares directory listings read with and without a pool of helper threads, then hands jobs to
 * the pool directly. Both tests use one directory layout in which a file's size equals the number
 * in its name, so a result stored under the wrong job shows up as a wrong size. The listing made
 * without a pool is the reference for the pooled ones.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dir_handle.hpp"
#include "platform/stat_pool.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::platform {
namespace {

namespace fs = std::filesystem;
using larkspan::testing::TempDir;

// A listing long enough to be read on the pool: files of distinct sizes, folders and a link.
fs::path make_long_directory(TempDir& tmp) {
  for (int i = 0; i < 300; ++i) tmp.write("long/f" + std::to_string(i), std::string(static_cast<size_t>(i), 'x'));
  for (int i = 0; i < 20; ++i) tmp.mkdir("long/d" + std::to_string(i));
  fs::create_symlink("f7", tmp.path() / "long" / "link");
  return tmp.path() / "long";
}

TEST(StatPool, ListingsReadOnThePoolMatchTheCallersOwn) {
  TempDir tmp;
  const fs::path dir = make_long_directory(tmp);
  auto handle = DirHandle::open(dir);
  ASSERT_TRUE(handle.ok());
  auto plain = handle->list();
  ASSERT_TRUE(plain.ok());
  // 300 files, 20 folders and the link; the "." and ".." entries are not counted.
  ASSERT_EQ(plain->size(), 321U);
  for (unsigned helpers : {0U, 1U, 3U}) {
    SCOPED_TRACE(helpers);
    StatPool pool(helpers);
    // Many calls in a row on one pool: a helper that wakes late must never touch a later call's jobs.
    for (int round = 0; round < 50; ++round) {
      auto pooled = handle->list(&pool);
      ASSERT_TRUE(pooled.ok());
      ASSERT_EQ(pooled->size(), plain->size());
      // Entries are compared index by index, so the pool must not change the order of the listing
      // either.
      for (size_t i = 0; i < plain->size(); ++i) {
        EXPECT_EQ((*pooled)[i].name, (*plain)[i].name);
        EXPECT_EQ((*pooled)[i].stat.type, (*plain)[i].stat.type) << (*plain)[i].name;
        EXPECT_EQ((*pooled)[i].stat.size, (*plain)[i].stat.size) << (*plain)[i].name;
        EXPECT_EQ((*pooled)[i].stat.ino, (*plain)[i].stat.ino) << (*plain)[i].name;
      }
    }
  }
}

TEST(StatPool, EachJobGetsItsOwnResult) {
  TempDir tmp;
  const fs::path dir = make_long_directory(tmp);
  auto handle = DirHandle::open(dir);
  ASSERT_TRUE(handle.ok());
  std::vector<std::string> names;
  // Numbers ending in 3 get a name that does not exist, 30 in all, spread out so that a failed job
  // has successful neighbours it could disturb.
  for (int i = 0; i < 300; ++i) names.push_back(i % 10 == 3 ? "missing" + std::to_string(i) : "f" + std::to_string(i));
  names.push_back("link");
  StatPool pool(3);
  std::vector<StatJob> jobs(names.size());
  // The jobs point into the strings, so names must be complete by now: a later push_back could
  // reallocate the vector and leave these pointers dangling.
  for (size_t i = 0; i < names.size(); ++i) jobs[i].name = names[i].c_str();
  // The names are bare, so they are looked up relative to the directory's descriptor, not the
  // working directory.
  pool.stat_all(handle->fd(), jobs);
  for (int i = 0; i < 300; ++i) {
    if (i % 10 == 3) {
      EXPECT_EQ(jobs[static_cast<size_t>(i)].error, ENOENT) << i;
    } else {
      ASSERT_EQ(jobs[static_cast<size_t>(i)].error, 0) << i;
      EXPECT_EQ(jobs[static_cast<size_t>(i)].st.st_size, i) << i;
    }
  }
  EXPECT_EQ(jobs.back().error, 0);
  EXPECT_TRUE(S_ISLNK(jobs.back().st.st_mode));  // the link itself, not followed
}

}  // namespace
}  // namespace larkspan::platform
