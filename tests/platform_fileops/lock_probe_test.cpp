#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/fileops_lock.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::platform {
namespace {

namespace fs = std::filesystem;

TEST(LockProbeTest, SharedLocksCoexistAndAnExclusiveOneConflicts) {
  testing::TempDir temp;
  const fs::path file = temp.write("session.lock", "x");
  Result<UniqueFd> first = open_lock_file(file);
  Result<UniqueFd> second = open_lock_file(file);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(try_lock_shared_whole(first->get()).value(), true);
  EXPECT_EQ(try_lock_shared_whole(second->get()).value(), true);

  // Open-file-description locks conflict even within one process; an exclusive one on any byte,
  // even past the end of the file, collides with the whole-file shared lock.
  UniqueFd writer(::open(file.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(writer.valid());
  struct flock exclusive {};
  exclusive.l_type = F_WRLCK;
  exclusive.l_whence = SEEK_SET;
  exclusive.l_start = 4096;
  exclusive.l_len = 1;
  EXPECT_NE(::fcntl(writer.get(), F_OFD_SETLK, &exclusive), 0);
  first->reset();
  second->reset();
  EXPECT_EQ(::fcntl(writer.get(), F_OFD_SETLK, &exclusive), 0);

  // And while the exclusive lock stands, the shared one is refused without an error.
  Result<UniqueFd> third = open_lock_file(file);
  ASSERT_TRUE(third);
  Result<bool> taken = try_lock_shared_whole(third->get());
  ASSERT_TRUE(taken) << taken.error().chain();
  EXPECT_FALSE(*taken);
}

TEST(LockProbeTest, OnlyRegularFilesAreOpened) {
  testing::TempDir temp;
  const fs::path fifo = temp.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path dir = temp.mkdir("dir");
  const fs::path link = temp.path() / "link";
  fs::create_symlink(temp.write("file", "x"), link);

  Result<UniqueFd> opened = open_lock_file(fifo);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message(), "不是普通文件或目录");
  opened = open_lock_file(dir);
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().message().find("(os error 21)"), std::string::npos);
  EXPECT_FALSE(open_lock_file(link));
  EXPECT_FALSE(open_lock_file(temp.path() / "missing"));
}

}  // namespace
}  // namespace larkspan::platform
