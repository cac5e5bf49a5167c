/*
 * Checks what makes a launcher installation acceptable, using real files, folders and links.
 * validate_installation looks at the executable, the working directory and the Minecraft root in
 * that order, and only then at the extension allowed for the kind; an HMCL JAR needs a usable Java
 * as well. The fixture starts from a valid record, changes the parts under test and compares the
 * outcome as text, with "ok" for success. The small helpers for file names and for the required
 * Java are tested on their own.
 */
#include "launchers/installation.hpp"

#include <gtest/gtest.h>

#include "launcher_fixtures.hpp"
#include "launchers/file_names.hpp"
#include "support/error_texts.hpp"
#include "support/plain_user.hpp"

namespace larkspan::launchers {
namespace {

using records::LauncherInstallation;
using records::LauncherKind;
using testing::LauncherLayout;
using testing::make_executable;
namespace fs = std::filesystem;

TEST(FileNames, ExtensionIsTheLowerCasedTextAfterTheLastDot) {
  // A dot at the very start of the name begins no extension, so ".exe" gives nothing, while in
  // "..exe" the last dot is the second character and gives "exe". A trailing dot leaves empty
  // text. "Ä" must keep its two UTF-8 bytes.
  struct Case {
    const char* path;
    const char* extension;
  } cases[] = {
      {"/a/Launcher.EXE", "exe"},
      {"/a/HMCL.JAR", "jar"},
      {"/a/hmcl-3.5.zip", "zip"},
      {"/a/archive.tar.GZ", "gz"},
      {"/a/.exe", ""},
      {"/a/..", ""},
      {"/a/PCL2", ""},
      {"/a/trailing.", ""},
      {"/a/..exe", "exe"},
      {"/a/x.Ä", "\xC3\x84"},  // only ASCII letters are lowered
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lowercase_extension(c.path), c.extension) << c.path;
  }
  EXPECT_EQ(lowercase_file_name("/jdk/bin/JAVAW.EXE"), "javaw.exe");
}

class ValidateInstallation : public ::testing::Test {
 protected:
  LauncherLayout layout;
  fs::path dir = layout.base;

  // Working directory and root come from the valid PCL2 record, so a refusal can only stem from
  // the kind, the executable or the Java passed in.
  LauncherInstallation with(LauncherKind kind, const fs::path& executable,
                            std::optional<fs::path> java = std::nullopt) const {
    LauncherInstallation installation = layout.pcl2();
    installation.kind = kind;
    installation.executable = executable;
    installation.java = std::move(java);
    return installation;
  }

  // Hides the free function of the same name inside the fixture, hence the testing:: prefix in its
  // body.
  std::string message_of(const LauncherInstallation& installation) const {
    return testing::message_of(validate_installation(installation));
  }
};

TEST_F(ValidateInstallation, KindsAndTheirExtensionRules) {
  const fs::path exe = make_executable(dir / "PCL" / "Launcher.EXE", "x");
  const fs::path jar = make_executable(dir / "HMCL" / "HMCL.JAR", "x");
  const fs::path zip = make_executable(dir / "HMCL" / "hmcl.zip", "x");
  const fs::path dot_exe = make_executable(dir / "PCL" / ".exe", "x");
  const fs::path java = make_executable(dir / "jdk" / "bin" / "javaw.exe", "x");
  const std::string kExtension = "PCL2 / PCL CE 只接受 EXE；HMCL 接受 EXE 或 JAR";
  struct Case {
    LauncherKind kind;
    fs::path executable;
    std::string expected;
  } cases[] = {
      {LauncherKind::Pcl2, exe, "ok"},
      {LauncherKind::PclCe, exe, "ok"},
      {LauncherKind::Hmcl, exe, "ok"},
      {LauncherKind::Pcl2, jar, kExtension},
      {LauncherKind::PclCe, jar, kExtension},
      {LauncherKind::Hmcl, zip, kExtension},
      {LauncherKind::Pcl2, dot_exe, kExtension},  // a name that is only ".exe" has no extension
      {LauncherKind::Hmcl, jar, "HMCL JAR 需要指定启动 HMCL 使用的 java.exe 或 javaw.exe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(message_of(with(c.kind, c.executable)), c.expected) << c.executable;
  }
  // The jar refused in the last row passes once Java is given, so the missing Java was its only
  // problem.
  EXPECT_EQ(message_of(with(LauncherKind::Hmcl, jar, java)), "ok");
}

TEST_F(ValidateInstallation, JavaOfAnHmclJar) {
  const fs::path jar = make_executable(dir / "HMCL" / "HMCL.jar", "x");
  fs::create_directories(dir / "jdk" / "java.exe");  // a directory named like Java
  // Links laid by the user, as systems install Java: the name chosen counts, the file behind it must be one.
  fs::create_directories(dir / "jdk" / "linked");
  // The link's own name is judged, but the type is that of its target. "java" leads to a file
  // called real-java and passes; "javaw64" leads to the same file and is refused for its name;
  // "javaw" has a good name but leads to a folder.
  fs::create_symlink(make_executable(dir / "jdk" / "real-java", "x"), dir / "jdk" / "linked" / "java");
  fs::create_symlink(dir / "jdk" / "real-java", dir / "jdk" / "linked" / "javaw64");
  fs::create_directory_symlink(dir / "jdk", dir / "jdk" / "linked" / "javaw");
  // The accepted names are java and javaw, with or without .exe, in either letter case. For a path
  // below a missing folder, the error names that folder and not the file.
  struct Case {
    fs::path java;
    std::string expected;
  } cases[] = {
      {make_executable(dir / "jdk" / "a" / "JAVAW.EXE", "x"), "ok"},
      {make_executable(dir / "jdk" / "b" / "java.exe", "x"), "ok"},
      {make_executable(dir / "jdk" / "c" / "java", "x"), "ok"},
      {make_executable(dir / "jdk" / "d" / "javaw", "x"), "ok"},
      {make_executable(dir / "jdk" / "e" / "javaw64.exe", "x"), "请选择 Java 可执行文件"},
      {dir / "jdk" / "java.exe", "指定的 Java 文件不可用"},
      {dir / "jdk" / "linked" / "java", "ok"},
      {dir / "jdk" / "linked" / "javaw64", "请选择 Java 可执行文件"},
      {dir / "jdk" / "linked" / "javaw", "指定的 Java 文件不可用"},
      {dir / "jdk" / "missing" / "java",
       "路径不可访问：" + (dir / "jdk" / "missing").string() + ": No such file or directory (os error 2)"},
      {"jdk/bin/java", "请选择绝对路径：jdk/bin/java"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(message_of(with(LauncherKind::Hmcl, jar, c.java)), c.expected) << c.java;
  }
}

TEST_F(ValidateInstallation, DebiansJavaLinkChainIsAccepted) {
  const fs::path system_java = "/usr/bin/java";
  std::error_code ec;
  // The overload with an error code does not throw, so a system without this path skips the test
  // just as one where it is an ordinary file does.
  if (!fs::is_symlink(system_java, ec)) {
    GTEST_SKIP() << "/usr/bin/java is not a link on this system";
  }
  const fs::path jar = make_executable(dir / "HMCL" / "HMCL.jar", "x");
  EXPECT_EQ(message_of(with(LauncherKind::Hmcl, jar, system_java)), "ok");
}

TEST_F(ValidateInstallation, JavaOutsideAnHmclJarIsNeitherCheckedNorUsed) {
  const fs::path exe = make_executable(dir / "PCL" / "Launcher.exe", "x");
  // A relative path and a missing one would each be refused for an HMCL JAR. Passing here shows
  // that a leftover Java entry cannot block a launcher that does not need it.
  for (LauncherKind kind : {LauncherKind::Pcl2, LauncherKind::PclCe, LauncherKind::Hmcl}) {
    EXPECT_EQ(message_of(with(kind, exe, fs::path("relative/stale/java"))), "ok");
    EXPECT_EQ(message_of(with(kind, exe, dir / "gone" / "javaw.exe")), "ok");
  }
}

TEST_F(ValidateInstallation, ChecksRunInOrderWithTheirOwnMessages) {
  const fs::path exe = layout.launcher_exe;
  const fs::path a_file = make_executable(dir / "file.txt", "x");
  fs::create_directories(dir / "folder.exe");
  // Used for the working directory and root of the early rows, so a check running too soon would
  // report this path instead. The relative executable, for example, must be named although both
  // folders are missing too. Likewise "file as working dir" has a missing root, which proves that
  // the working directory comes first.
  const fs::path missing = dir / "missing";

  struct Case {
    const char* what;
    LauncherInstallation installation;
    std::string expected;
  } cases[] = {
      {"relative executable",
       {"id", LauncherKind::Pcl2, "PCL/Launcher.exe", missing, missing, std::nullopt, 0},
       "请选择绝对路径：PCL/Launcher.exe"},
      {"dot-dot executable",
       {"id", LauncherKind::Pcl2, dir / "PCL" / ".." / "x.exe", missing, missing, std::nullopt, 0},
       "路径不能含有 ..：" + (dir / "PCL" / ".." / "x.exe").string()},
      {"missing executable",
       {"id", LauncherKind::Pcl2, missing / "x.exe", missing, missing, std::nullopt, 0},
       "路径不可访问：" + missing.string() + ": No such file or directory (os error 2)"},
      // The executable is checked before anything about the working directory.
      {"directory as executable",
       {"id", LauncherKind::Pcl2, dir / "folder.exe", missing, missing, std::nullopt, 0},
       "启动器文件不存在"},
      {"missing working dir",
       {"id", LauncherKind::Pcl2, exe, missing, missing, std::nullopt, 0},
       "路径不可访问：" + missing.string() + ": No such file or directory (os error 2)"},
      {"file as working dir", {"id", LauncherKind::Pcl2, exe, a_file, missing, std::nullopt, 0}, "启动器工作目录不可用"},
      {"missing root",
       {"id", LauncherKind::Pcl2, exe, layout.launcher_dir, missing, std::nullopt, 0},
       "路径不可访问：" + missing.string() + ": No such file or directory (os error 2)"},
      {"file as root",
       {"id", LauncherKind::Pcl2, exe, layout.launcher_dir, a_file, std::nullopt, 0},
       "关联的 Minecraft 根目录不可用"},
      // Paths are checked before the extension.
      {"bad extension and bad root",
       {"id", LauncherKind::Pcl2, a_file, layout.launcher_dir, a_file, std::nullopt, 0},
       "关联的 Minecraft 根目录不可用"},
      {"bad extension",
       {"id", LauncherKind::Pcl2, a_file, layout.launcher_dir, layout.root, std::nullopt, 0},
       "PCL2 / PCL CE 只接受 EXE；HMCL 接受 EXE 或 JAR"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(message_of(c.installation), c.expected) << c.what;
  }
}

TEST_F(ValidateInstallation, LinkOnTheWayToTheLauncherIsRefused) {
  // The link leads to the valid launcher folder, so the link itself is the reason for the refusal,
  // and the message names it rather than the file behind it. Java paths are treated differently:
  // their links are followed.
  fs::create_directory_symlink(layout.launcher_dir, dir / "pcl-link");
  LauncherInstallation installation = layout.pcl2();
  installation.executable = dir / "pcl-link" / "Launcher.EXE";
  EXPECT_EQ(message_of(installation), "默认不跟随符号链接或重解析点：" + (dir / "pcl-link").string());
  // Starting again from a valid record leaves the working directory as the only path through the
  // link.
  installation = layout.pcl2();
  installation.working_dir = dir / "pcl-link";
  EXPECT_EQ(message_of(installation), "默认不跟随符号链接或重解析点：" + (dir / "pcl-link").string());
}

// Folders on the way need only be passable: a launcher below one that cannot be listed is found.
TEST_F(ValidateInstallation, LauncherBelowAFolderThatCanOnlyBePassedThrough) {
  const fs::path exe = make_executable(dir / "opt" / "PCL" / "Launcher.exe", "x");
  // Mode 0100 leaves the owner just the search permission: entries can be reached by name, but the
  // folder cannot be listed. Root bypasses such permission bits, so the check has to run as a
  // plain user to mean anything.
  ASSERT_EQ(::chmod((dir / "opt").c_str(), 0100), 0);
  std::string message;
  LauncherInstallation installation = with(LauncherKind::Pcl2, exe);
  // Moves the working directory below the restricted folder too, so both paths have to pass
  // through it.
  installation.working_dir = exe.parent_path();
  ASSERT_TRUE(testing::run_as_plain_user([&] { message = message_of(installation); }));
  EXPECT_EQ(message, "ok");
}

// Only the presence of a path is asked for here: this one is not created, and it comes back
// unchanged. The refusal is the same text that validate_installation gives for a JAR without Java.
TEST(RequireHmclJava, GivesThePathOrTheMissingJavaMessage) {
  Result<fs::path> given = require_hmcl_java(fs::path("/jdk/bin/java"));
  ASSERT_TRUE(given.ok());
  EXPECT_EQ(*given, "/jdk/bin/java");
  Result<fs::path> missing = require_hmcl_java(std::nullopt);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().chain(), "HMCL JAR 需要指定启动 HMCL 使用的 java.exe 或 javaw.exe");
}

}  // namespace
}  // namespace larkspan::launchers
