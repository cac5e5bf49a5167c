// Start-up: where the data folder is, how it is made, what a failed start-up says.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "fake_environment.hpp"
#include "index/index.hpp"
#include "shell/data_dir.hpp"
#include "shell/run.hpp"
#include "shell/startup_failure.hpp"
#include "support/plain_user.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::ui::shell {
namespace {

// LARKSPAN_DATA comes first and is taken as it stands. After it come XDG_DATA_HOME, to which
// "Larkspan" is appended, and HOME with ".local/share/Larkspan". A relative XDG_DATA_HOME is
// passed over as if it were unset, as the XDG base directory rules ask.
TEST(DataDir, ChosenFromTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> environment;
    const char* expected;  // nullptr: start-up fails
  };
  const Case cases[] = {
      {{{"LARKSPAN_DATA", "/data/here"}, {"HOME", "/home/u"}}, "/data/here"},
      {{{"LARKSPAN_DATA", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/Larkspan"},  // empty counts as unset
      {{{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}}, "/xdg/Larkspan"},
      {{{"XDG_DATA_HOME", "relative/dir"}, {"HOME", "/home/u"}}, "/home/u/.local/share/Larkspan"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/Larkspan"},
      {{{"LARKSPAN_DATA", ""}, {"HOME", ""}}, nullptr},
      {{}, nullptr},
  };
  for (const Case& c : cases) {
    auto dir = choose_data_dir(fake_environment(c.environment));
    if (c.expected == nullptr) {
      ASSERT_FALSE(dir.ok());
      // This is the error's key text; the wording shown to a Linux user is put in its place when
      // the start-up failure is displayed.
      EXPECT_EQ(dir.error().message(), "缺少 LocalAppData；可设置 LARKSPAN_DATA 指定缓存目录");
    } else {
      ASSERT_TRUE(dir.ok()) << c.expected;
      EXPECT_EQ(dir.value(), std::filesystem::path(c.expected));
    }
  }
}

TEST(DataDir, MadeWithItsParentsForTheOwnerOnly) {
  testing::TempDir temp;
  // Neither level exists yet, so the parent has to be made as well, and the loop below checks the
  // rights of both.
  const std::filesystem::path dir = temp.path() / "a" / "b";
  auto made = prepare_data_dir(fake_environment({{"LARKSPAN_DATA", dir.string()}}));
  ASSERT_TRUE(made.ok()) << made.error().chain();
  for (const std::filesystem::path& folder : {temp.path() / "a", dir}) {
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // 077 covers all rights of group and others, so the check holds whatever the owner's bits are.
    EXPECT_EQ(info.st_mode & 077, 0u) << folder;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "Larkspan")) << "LARKSPAN_DATA is the folder itself";
  EXPECT_TRUE(prepare_data_dir(fake_environment({{"LARKSPAN_DATA", dir.string()}})).ok()) << "an existing one is fine";
}

TEST(DataDir, FailsWithTheFolderAndTheSystemsReason) {
  testing::TempDir temp;
  // A regular file cannot contain a folder, so making one below it fails for every user, root
  // included.
  const std::filesystem::path file = temp.write("file", "x");
  auto in_file = prepare_data_dir(fake_environment({{"LARKSPAN_DATA", (file / "data").string()}}));
  ASSERT_FALSE(in_file.ok());
  EXPECT_NE(in_file.error().chain().find((file / "data").string()), std::string::npos);
  // The outer error names the folder and its cause carries the system's reason.
  EXPECT_NE(in_file.error().cause(), nullptr);

  const std::filesystem::path locked = temp.mkdir("locked");
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  bool failed = false;
  // Root is not bound by permission bits, so the attempt has to run as an ordinary user to fail.
  // The outcome comes back through failed, which starts as false so that a body that never ran
  // does not count as a success.
  ASSERT_TRUE(testing::run_as_plain_user([&] {
    failed = !prepare_data_dir(fake_environment({{"LARKSPAN_DATA", (locked / "data").string()}})).ok();
  }));
  EXPECT_TRUE(failed);
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

// LARKSPAN_DATA naming a link, also as "<link>/" or "<link>/.", or a link whose target is missing, is
// refused as a link before anything is made or written through it.
TEST(DataDir, ALinkIsRefusedHoweverItIsNamed) {
  testing::TempDir temp;
  const std::filesystem::path target = temp.mkdir("target");
  std::filesystem::create_directory_symlink(target, temp.path() / "link");
  std::filesystem::create_directory_symlink(temp.path() / "gone", temp.path() / "dangling");
  for (const char* name : {"link", "dangling"}) {
    // With a trailing slash or "/." the system resolves the link and looks at its target, so a
    // check on the path as given would see a plain folder. The message names the link without the
    // suffix.
    for (const char* suffix : {"", "/", "/."}) {
      const std::string given = (temp.path() / name).string() + suffix;
      SCOPED_TRACE(given);
      auto prepared = prepare_data_dir(fake_environment({{"LARKSPAN_DATA", given}}));
      ASSERT_FALSE(prepared.ok());
      EXPECT_EQ(prepared.error().chain(), "数据目录或其子目录是链接，已拒绝使用：" + (temp.path() / name).string());
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(target)) << "nothing was written through the link";
  // Making the data folder through the dangling link would have created its target.
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "gone"));
}

TEST(StartupFailure, TextCarriesEveryCauseOnOneLine) {
  // Three nested errors; the text joins them from the outermost to the innermost with ": ".
  const Error error("索引服务失败", Error("无法打开数据库", Error("disk I/O error")));
  EXPECT_EQ(startup_failure_text(error), "无法启动：索引服务失败: 无法打开数据库: disk I/O error");
  // A message that names a Windows fact shows the Linux one; the error itself keeps its key.
  EXPECT_EQ(startup_failure_text(Error("缺少 LocalAppData；可设置 LARKSPAN_DATA 指定缓存目录")),
            "无法启动：缺少数据目录：HOME 未设置；可设置 LARKSPAN_DATA 指定数据目录");
}

TEST(StartupFailure, TheBoxSaysItInChineseAndInEnglish) {
  // The box holds the Chinese text, an empty line and the English text. The path at the end of the
  // message is carried over unchanged into the translation.
  EXPECT_EQ(startup_failure_box_text(Error("另一个 Larkspan 正在使用此数据目录：/home/a/.local/share/Larkspan")),
            "无法启动：另一个 Larkspan 正在使用此数据目录：/home/a/.local/share/Larkspan\n\n"
            "Could not start: Another Larkspan is using this data folder: /home/a/.local/share/Larkspan");
  EXPECT_EQ(startup_failure_box_text(Error("缺少 LocalAppData；可设置 LARKSPAN_DATA 指定缓存目录")),
            "无法启动：缺少数据目录：HOME 未设置；可设置 LARKSPAN_DATA 指定数据目录\n\n"
            "Could not start: No data folder: HOME is not set; set LARKSPAN_DATA to choose one");
}

TEST(StartupFailure, ReportedOnStandardErrorWithoutABoxWhenNothingCanBeSeen) {
  // On a platform with a visible screen the report may open a box and wait for a click, so the
  // test stops here unless it runs offscreen.
  ASSERT_EQ(std::string(std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : ""), "offscreen");
  ::testing::internal::CaptureStderr();
  report_startup_failure(Error("索引服务失败", Error("disk I/O error")));  // returns: no box waits
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "无法启动：索引服务失败: disk I/O error\n");
}

// run() with the process environment; only paths that fail before the application object is made.
class RunFailure : public ::testing::Test {
 protected:
  // A variable that is not set gets no entry, so TearDown can tell "unset" from "set but empty"
  // and removes the variable instead of giving it an empty value.
  void SetUp() override {
    for (const char* name : {"LARKSPAN_DATA", "XDG_DATA_HOME", "HOME"}) {
      if (const char* value = std::getenv(name)) saved_[name] = value;
    }
  }
  void TearDown() override {
    for (const char* name : {"LARKSPAN_DATA", "XDG_DATA_HOME", "HOME"}) {
      auto it = saved_.find(name);
      if (it == saved_.end()) {
        ::unsetenv(name);
      } else {
        ::setenv(name, it->second.c_str(), 1);
      }
    }
  }
  // argv is an array of writable strings that ends in a null pointer, as for main. Both it and
  // argc live until run() returns.
  Status run_program() {
    int argc = 1;
    char name[] = "larkspan";
    char* argv[] = {name, nullptr};
    return run(argc, argv);
  }
  std::map<std::string, std::string> saved_;
};

TEST_F(RunFailure, NoDataFolderVariableStopsStartUp) {
  ::unsetenv("LARKSPAN_DATA");
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  Status outcome = run_program();
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().message(), "缺少 LocalAppData；可设置 LARKSPAN_DATA 指定缓存目录");
}

TEST_F(RunFailure, AnIndexOfANewerProgramStopsStartUpAndStaysUnchanged) {
  testing::TempDir temp;
  {
    // The inner scope closes the database before its bytes are read, so the copy to compare with
    // is the finished file.
    auto made = index::open(temp.path() / "index.db");
    ASSERT_TRUE(made.ok());
    // 3 is one above the version the program supports, the smallest step that must be refused.
    ASSERT_TRUE(made->connection().exec("PRAGMA user_version=3").ok());
  }
  const std::string bytes = testing::read_file(temp.path() / "index.db");
  ::setenv("LARKSPAN_DATA", temp.path().c_str(), 1);
  Status outcome = run_program();
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().chain(), "索引格式版本 3 高于此程序支持的版本 2；请使用更新的程序，不会覆盖现有索引");
  // Compared byte by byte, so even a change to the version number or a header field would show.
  EXPECT_EQ(testing::read_file(temp.path() / "index.db"), bytes);
}

// A data folder that others could change is refused before anything in it is opened, naming it.
TEST_F(RunFailure, AnUnsafeDataFolderStopsStartUpNamingIt) {
  testing::TempDir temp;
  const std::filesystem::path real = temp.mkdir("real");
  std::filesystem::create_directory_symlink(real, temp.path() / "link");
  const std::filesystem::path shared = temp.mkdir("shared");
  // chmod sets the mode exactly, whereas the mode given when a folder is made is reduced by the
  // umask.
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  // Here the data folder itself is not opened to others, but a subfolder is. The refusal has to
  // name the subfolder, because that is where the rights need changing.
  const std::filesystem::path journal = temp.mkdir("own/operations");
  ASSERT_EQ(::chmod(journal.c_str(), 0777), 0);
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {temp.path() / "link", "数据目录或其子目录是链接，已拒绝使用：" + (temp.path() / "link").string()},
      {(temp.path() / "link").string() + "/", "数据目录或其子目录是链接，已拒绝使用：" + (temp.path() / "link").string()},
      {(temp.path() / "link").string() + "/.", "数据目录或其子目录是链接，已拒绝使用：" + (temp.path() / "link").string()},
      {shared, "数据目录或其子目录可被其他用户写入，已拒绝使用；请改为仅本人可写（chmod go-w）：" + shared.string()},
      {temp.path() / "own",
       "数据目录或其子目录可被其他用户写入，已拒绝使用；请改为仅本人可写（chmod go-w）：" + journal.string()},
  };
  for (const auto& [data, refusal] : cases) {
    ::setenv("LARKSPAN_DATA", data.c_str(), 1);
    Status outcome = run_program();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().chain(), refusal);
  }
  EXPECT_TRUE(std::filesystem::is_empty(real)) << "nothing written through the link";
  // The missing index shows that the check comes before the database is created.
  EXPECT_FALSE(std::filesystem::exists(shared / "index.db"));
}

// A platform the toolkit has no plugin for is told as such, instead of the toolkit ending the process.
TEST_F(RunFailure, AnUnknownPlatformStopsStartUpNamingIt) {
  testing::TempDir temp;
  ::setenv("LARKSPAN_DATA", temp.path().c_str(), 1);
  // TearDown does not cover this variable, so the test keeps the value itself. It is put back
  // before the first ASSERT, which would leave the function early and pass "bogus" on to the tests
  // that follow.
  const std::string platform = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  ::setenv("QT_QPA_PLATFORM", "bogus", 1);
  Status outcome = run_program();
  ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().chain(), "图形平台不可用：bogus: 未找到该平台的 Qt 插件");
  EXPECT_EQ(startup_failure_text(outcome.error()), "无法启动：图形平台不可用：bogus: 未找到该平台的 Qt 插件");
}

// A damaged index does not stop start-up: it is moved aside and the user is told where it is.
TEST(StartupIndex, ADamagedIndexIsMovedAsideWithANotice) {
  testing::TempDir temp;
  // The content does not begin with the header of an SQLite database, so it cannot be opened as
  // one.
  const std::string junk(8192, 'j');
  const std::filesystem::path index = temp.write("index.db", junk);
  auto notices = prepare_index(index);
  ASSERT_TRUE(notices.ok()) << notices.error().chain();
  ASSERT_EQ(notices->size(), 1u);
  const std::string start = "索引文件已损坏，已新建索引；旧文件（含收藏、标签和设置）保留在：";
  ASSERT_TRUE(notices->front().starts_with(start)) << notices->front();
  // The notice ends with the path of the file moved aside. Cutting off the fixed start gives that
  // path, and the content there must still be the junk written above.
  EXPECT_EQ(testing::read_file(notices->front().substr(start.size())), junk);
  EXPECT_TRUE(index::open(index).ok());
  // The second call finds the new, readable index and has nothing to report, so the user sees the
  // notice once.
  auto again = prepare_index(index);
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again->empty());
}

}  // namespace
}  // namespace larkspan::ui::shell
