/*
 * Checks three wrappers over the operating system: errno values turned into text, a file
 * descriptor with one owner, and the raised open-file limit. The descriptor test keeps the raw
 * number beside its owner, so the kernel can be asked whether the owner closed it.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "platform/os_error.hpp"
#include "platform/resource_limits.hpp"
#include "platform/unique_fd.hpp"

namespace larkspan::platform {
namespace {

TEST(OsError, SystemTextThenCode) {
  EXPECT_EQ(os_error(ENOENT).message(), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error(EACCES).message(), "Permission denied (os error 13)");
  EXPECT_EQ(os_error(ENOENT).cause(), nullptr);
  // last_os_error takes its code from errno, so no call that could change errno may come between
  // these two lines.
  errno = ELOOP;
  EXPECT_EQ(last_os_error().message(), "Too many levels of symbolic links (os error 40)");
}

// F_GETFD only reads the descriptor's flags, so the probe changes nothing. A closed number that
// another open has reused would look open too, so open nothing between a close and this check.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFd, ClosesOnceAndMovesOwnership) {
  int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    UniqueFd first(raw);
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), raw);
    UniqueFd third;
    third = std::move(second);
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));

  raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    UniqueFd owner(raw);
    EXPECT_EQ(owner.release(), raw);
    EXPECT_FALSE(owner.valid());
  }
  // After release the destructor leaves the descriptor alone, so the test must close it itself.
  EXPECT_TRUE(is_open(raw));
  ::close(raw);
}

TEST(ResourceLimits, SoftOpenFileLimitReachesHardLimit) {
  Result<uint64_t> raised = raise_open_file_limit();
  ASSERT_TRUE(raised.ok()) << raised.error().message();
  struct rlimit now {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
  EXPECT_EQ(static_cast<uint64_t>(now.rlim_cur), *raised);
  if (now.rlim_max != RLIM_INFINITY) {
    EXPECT_EQ(now.rlim_cur, now.rlim_max);
  }
}

}  // namespace
}  // namespace larkspan::platform
