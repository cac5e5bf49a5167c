// The program's data folder: refused when others could change what it holds, taken by one process at
// a time, and its files and folders its owner's alone whatever the umask.
#include "platform/data_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/private_dir.hpp"
#include "support/plain_user.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::platform {
namespace {

namespace fs = std::filesystem;

// Runs `body` in a child process; its return value is the child's exit status (-1: did not exit).
int in_child(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::string refusal(const fs::path& dir, const std::vector<std::string_view>& subfolders = {}) {
  Status checked = check_data_folder(dir, subfolders);
  return checked ? std::string() : checked.error().chain();
}

TEST(DataFolder, RefusesAFolderOthersCouldChange) {
  testing::TempDir temp;
  struct Case {
    const char* name;
    mode_t mode;
    const char* refused;  // start of the refusal, nullptr: accepted
  };
  const Case cases[] = {
      {"private", 0700, nullptr},
      {"readable", 0755, nullptr},
      {"group-readable", 0750, nullptr},
      {"group-writable", 0770, "数据目录或其子目录可被其他用户写入，已拒绝使用；请改为仅本人可写（chmod go-w）："},
      {"world-writable", 0707, "数据目录或其子目录可被其他用户写入，已拒绝使用；请改为仅本人可写（chmod go-w）："},
      {"sticky-shared", 01777, "数据目录或其子目录可被其他用户写入，已拒绝使用；请改为仅本人可写（chmod go-w）："},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = temp.mkdir(c.name);
    ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
    if (c.refused == nullptr) {
      EXPECT_EQ(refusal(dir), "");
    } else {
      EXPECT_EQ(refusal(dir), c.refused + dir.string());
    }
  }

  const fs::path real = temp.mkdir("real");
  fs::create_directory_symlink(real, temp.path() / "link");
  EXPECT_EQ(refusal(temp.path() / "link"), "数据目录或其子目录是链接，已拒绝使用：" + (temp.path() / "link").string());
  const fs::path file = temp.write("file", "x");
  EXPECT_EQ(refusal(file), "数据目录或其子目录不是文件夹：" + file.string());
  EXPECT_TRUE(refusal(temp.path() / "missing").starts_with("无法读取数据目录：" + (temp.path() / "missing").string()));
}

// The program's own folders in it are held to the same rules; one that does not exist yet is fine.
TEST(DataFolder, RefusesItsOwnSubfoldersOnTheSameRules) {
  testing::TempDir temp;
  const fs::path data = temp.mkdir("data");
  ASSERT_EQ(::chmod(data.c_str(), 0700), 0);
  EXPECT_EQ(refusal(data, {"operations", "launch-scripts"}), "") << "neither exists yet";

  const fs::path elsewhere = temp.mkdir("elsewhere");
  fs::create_directory_symlink(elsewhere, data / "launch-scripts");
  EXPECT_EQ(refusal(data, {"operations", "launch-scripts"}),
            "数据目录或其子目录是链接，已拒绝使用：" + (data / "launch-scripts").string());
  fs::remove(data / "launch-scripts");

  const fs::path journal = temp.mkdir("data/operations");
  ASSERT_EQ(::chmod(journal.c_str(), 0777), 0);
  EXPECT_EQ(refusal(data, {"operations", "launch-scripts"}),
            "数据目录或其子目录可被其他用户写入，已拒绝使用；请改为仅本人可写（chmod go-w）：" + journal.string());
  ASSERT_EQ(::chmod(journal.c_str(), 0700), 0);
  EXPECT_EQ(refusal(data, {"operations", "launch-scripts"}), "");
}

// A folder of another user is refused, however private it is: run by an unprivileged user, a folder of
// root's (as root, the child gives up root first).
TEST(DataFolder, RefusesAFolderOfAnotherUser) {
  testing::TempDir temp;
  const fs::path dir = ::geteuid() == 0 ? temp.mkdir("roots") : fs::path("/usr");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);  // the other user must reach it to look at it
  }
  const std::string expected = "数据目录或其子目录不属于当前用户，已拒绝使用：" + dir.string();
  const int status = in_child([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 2;
    return refusal(dir) == expected ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "2: could not become an unprivileged user";
}

// One process at a time: a second one is told that another Larkspan uses the folder, until the first
// has ended. A program the first starts does not inherit the lock.
TEST(DataFolder, OneProcessAtATime) {
  testing::TempDir temp;
  const fs::path data = temp.mkdir("data");
  const std::string busy = "另一个 Larkspan 正在使用此数据目录：" + data.string();
  const auto other_process = [&] {
    return in_child([&] {
      Result<UniqueFd> lock = lock_data_folder(data);
      if (lock) return 0;
      return lock.error().chain() == busy ? 3 : 1;
    });
  };
  {
    Result<UniqueFd> held = lock_data_folder(data);
    ASSERT_TRUE(held.ok()) << held.error().chain();
    EXPECT_EQ(other_process(), 3);
    EXPECT_NE(::fcntl(held->get(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(mode_of(data / std::string(kDataFolderLockName)), 0600u);
  }
  EXPECT_EQ(other_process(), 0) << "released when the first ends";
}

// A link is a link however it is named: "<link>/" and "<link>/." are refused as the link, and a link
// whose target is missing is named as a link (not as a folder that could not be made).
TEST(DataFolder, ALinkNamedWithATrailingSlashOrDotIsStillALink) {
  testing::TempDir temp;
  const fs::path real = temp.mkdir("real");
  const fs::path link = temp.path() / "link";
  const fs::path dangling = temp.path() / "dangling";
  fs::create_directory_symlink(real, link);
  fs::create_directory_symlink(temp.path() / "gone", dangling);
  for (const fs::path& named : {link, dangling}) {
    const std::string refused = "数据目录或其子目录是链接，已拒绝使用：" + named.string();
    for (const std::string& suffix : {"", "/", "/.", "//", "/./"}) {
      SCOPED_TRACE(named.string() + suffix);
      const fs::path given(named.string() + suffix);
      const Status linked = refuse_linked_data_folder(given);
      EXPECT_EQ(linked ? std::string() : linked.error().chain(), refused);
      if (named == link) EXPECT_EQ(refusal(given), refused);
    }
  }
  EXPECT_TRUE(refuse_linked_data_folder(real).ok());
  EXPECT_TRUE(refuse_linked_data_folder(real.string() + "/").ok());
  EXPECT_TRUE(refuse_linked_data_folder(temp.path() / "missing").ok());
  EXPECT_EQ(refusal(real.string() + "/."), "");
}

// A folder the user may not write: an existing lock file that cannot be opened is named as such, and a
// folder in which none can be made says it is not writable.
TEST(DataFolder, AReadOnlyFolderIsNamedForWhatItIs) {
  testing::TempDir temp;
  const fs::path with_lock = temp.mkdir("with-lock");
  const fs::path lock_file = with_lock / std::string(kDataFolderLockName);
  temp.write("with-lock/" + std::string(kDataFolderLockName), "");
  ASSERT_EQ(::chmod(lock_file.c_str(), 0400), 0);
  ASSERT_EQ(::chmod(with_lock.c_str(), 0500), 0);
  const fs::path without_lock = temp.mkdir("without-lock");
  ASSERT_EQ(::chmod(without_lock.c_str(), 0500), 0);
  std::string existing, missing;
  ASSERT_TRUE(testing::run_as_plain_user([&] {
    Result<UniqueFd> first = lock_data_folder(with_lock);
    existing = first ? "locked" : first.error().chain();
    Result<UniqueFd> second = lock_data_folder(without_lock);
    missing = second ? "locked" : second.error().chain();
  }));
  EXPECT_EQ(existing, "无法打开数据目录的锁文件：" + lock_file.string() + ": Permission denied (os error 13)");
  EXPECT_EQ(missing, "数据目录不可写：" + without_lock.string() + ": Permission denied (os error 13)");
  ::chmod(with_lock.c_str(), 0700);
  ::chmod(without_lock.c_str(), 0700);
}

// Folders made for the data folder are 0700 and its files 0600, whatever the umask.
TEST(DataFolder, PrivateModesWhateverTheUmask) {
  testing::TempDir temp;
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}, mode_t{0777}}) {
    SCOPED_TRACE(mask);
    const fs::path base = temp.path() / ("mask" + std::to_string(mask));
    const mode_t before = ::umask(mask);
    Status made = create_private_dirs(base / "a" / "b");
    Status file = made ? make_private_file(base / "a" / "b" / "f") : made;
    ::umask(before);
    ASSERT_TRUE(file.ok()) << file.error().chain();
    EXPECT_EQ(mode_of(base), 0700u);
    EXPECT_EQ(mode_of(base / "a" / "b"), 0700u);
    EXPECT_EQ(mode_of(base / "a" / "b" / "f"), 0600u);
  }
  // An existing file of the program's is made private; a link is refused.
  const fs::path open = temp.write("open.db", "db");
  ASSERT_EQ(::chmod(open.c_str(), 0644), 0);
  ASSERT_TRUE(make_private_file(open).ok());
  EXPECT_EQ(mode_of(open), 0600u);
  EXPECT_EQ(testing::read_file(open), "db");
  fs::create_symlink(open, temp.path() / "link.db");
  EXPECT_FALSE(make_private_file(temp.path() / "link.db").ok());
  ASSERT_EQ(::chmod(open.c_str(), 0644), 0);
  ASSERT_TRUE(keep_file_private(temp.path() / "link.db").ok());
  EXPECT_EQ(mode_of(open), 0644u) << "a link is left alone";
  ASSERT_TRUE(keep_file_private(open).ok());
  EXPECT_EQ(mode_of(open), 0600u);
  EXPECT_TRUE(keep_file_private(temp.path() / "absent").ok());
}

}  // namespace
}  // namespace larkspan::platform
