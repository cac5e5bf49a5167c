#include "launchers/java_program.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "launcher_fixtures.hpp"

namespace larkspan::launchers {
namespace {

using testing::make_executable;
namespace fs = std::filesystem;

// The way systems install Java, laid out in a temporary folder: a JDK, an alternatives-style chain
// of two links (an absolute one behind a relative one that climbs with ".."), and an SDKMAN-style
// `current` link to a versioned folder.
class JavaChain : public ::testing::Test {
 protected:
  testing::TempDir dir;
  fs::path base = testing::canonical_temp(dir);
  fs::path jdk_java = make_executable(base / "jvm" / "jdk-17" / "bin" / "java", "x");
  fs::path alternatives = base / "etc" / "alternatives";
  fs::path usr_bin_java = base / "usr" / "bin" / "java";
  fs::path sdk_java = make_executable(base / "sdkman" / "java" / "17.0.2-tem" / "bin" / "java", "x");
  fs::path current = base / "sdkman" / "java" / "current";

  void SetUp() override {
    fs::create_directories(alternatives);
    fs::create_directories(usr_bin_java.parent_path());
    fs::create_symlink(jdk_java, alternatives / "java");
    fs::create_symlink("../../etc/alternatives/java", usr_bin_java);
    fs::create_directory_symlink("17.0.2-tem", current);
  }

  std::string refusal_of(const fs::path& java) const {
    Result<JavaProgram> guarded = guard_java_program(java);
    return guarded.ok() ? "accepted: " + guarded->target.string() : guarded.error().chain();
  }
};

TEST_F(JavaChain, LinkChainsLaidByTheUserAreFollowedAndThePathKeptAsChosen) {
  struct Case {
    fs::path given;
    fs::path chosen;
    fs::path target;
  } cases[] = {
      {usr_bin_java, usr_bin_java, jdk_java},
      {current / "bin" / "java", current / "bin" / "java", sdk_java},
      {base.string() + "//usr/./bin/java", usr_bin_java, jdk_java},  // stored without empty and "." names
      {jdk_java, jdk_java, jdk_java},                                // no link: the link guard's answer
  };
  for (const Case& c : cases) {
    Result<JavaProgram> guarded = guard_java_program(c.given);
    ASSERT_TRUE(guarded.ok()) << c.given << ": " << guarded.error().chain();
    EXPECT_EQ(guarded->chosen, c.chosen) << c.given;
    EXPECT_EQ(guarded->target, c.target) << c.given;
  }
}

TEST_F(JavaChain, FolderOnTheWayWritableByOthersIsRefusedUnlessSticky) {
  fs::permissions(alternatives, fs::perms::others_write, fs::perm_options::add);
  EXPECT_EQ(refusal_of(usr_bin_java), "Java 路径上的目录可被其他用户写入：" + alternatives.string());
  // The same folder on a path without links is the link guard's business, which does not look at owners.
  EXPECT_EQ(refusal_of(jdk_java), "accepted: " + jdk_java.string());

  // A sticky folder (like /tmp) lets nobody rename or remove an entry of somebody else's.
  fs::permissions(alternatives, fs::perms::sticky_bit, fs::perm_options::add);
  EXPECT_EQ(refusal_of(usr_bin_java), "accepted: " + jdk_java.string());
}

TEST_F(JavaChain, OnlyRootAndTheRunningUserMayOwnTheLinksAndFolders) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const fs::path link = alternatives / "java";
  ASSERT_EQ(::lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  EXPECT_EQ(refusal_of(usr_bin_java), "Java 路径上的链接不属于 root 或当前用户：" + link.string());
  ASSERT_EQ(::lchown(link.c_str(), 0, 0), 0);

  const fs::path jdk_bin = jdk_java.parent_path();
  ASSERT_EQ(::chown(jdk_bin.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  EXPECT_EQ(refusal_of(usr_bin_java), "Java 路径上的目录不属于 root 或当前用户：" + jdk_bin.string());

  // For a program running as that user the folder is its own.
  fs::permissions(base, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
  Result<JavaProgram> as_owner = Error("not run");
  std::thread([&] {
    // The raw call changes the effective user of this thread alone, unlike setresuid(3).
    if (::syscall(SYS_setresuid, -1, nobody->pw_uid, -1) != 0) return;
    as_owner = guard_java_program(usr_bin_java);
    ::syscall(SYS_setresuid, -1, 0, -1);
  }).join();
  ASSERT_TRUE(as_owner.ok()) << as_owner.error().chain();
  EXPECT_EQ(as_owner->target, jdk_java);
}

TEST_F(JavaChain, BrokenChainsAndPathsTheGuardRefusesOnTheirOwn) {
  fs::create_symlink(base / "loop-b", base / "loop-a");
  fs::create_symlink(base / "loop-a", base / "loop-b");
  fs::create_symlink(base / "jvm" / "gone" / "java", base / "dangling");
  fs::create_symlink(jdk_java, base / "file-link");
  struct Case {
    fs::path java;
    std::string expected;
  } cases[] = {
      {base / "loop-a",
       "路径不可访问：" + (base / "loop-a").string() + ": Too many levels of symbolic links (os error 40)"},
      {base / "dangling",
       "路径不可访问：" + (base / "jvm" / "gone").string() + ": No such file or directory (os error 2)"},
      {base / "file-link" / "java", "路径不可访问：" + jdk_java.string() + ": Not a directory (os error 20)"},
      // No link met: the link guard's own texts.
      {base / "jvm" / "missing" / "java",
       "路径不可访问：" + (base / "jvm" / "missing").string() + ": No such file or directory (os error 2)"},
      {base / "usr" / ".." / "usr" / "bin" / "java",
       "路径不能含有 ..：" + (base / "usr" / ".." / "usr" / "bin" / "java").string()},
      {"usr/bin/java", "请选择绝对路径：usr/bin/java"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal_of(c.java), c.expected) << c.java;
  }
}

TEST(JavaProgram, TheSystemsOwnJavaLinkIsAccepted) {
  const fs::path system_java = "/usr/bin/java";
  std::error_code ec;
  if (!fs::is_symlink(system_java, ec)) GTEST_SKIP() << "/usr/bin/java is not a link on this system";
  Result<JavaProgram> guarded = guard_java_program(system_java);
  ASSERT_TRUE(guarded.ok()) << guarded.error().chain();
  EXPECT_EQ(guarded->chosen, system_java);
  EXPECT_EQ(guarded->target, fs::canonical(system_java));
}

}  // namespace
}  // namespace larkspan::launchers
