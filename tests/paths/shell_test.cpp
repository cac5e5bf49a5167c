/*
 * Checks which desktop programs reveal_in_explorer starts, in what order and with which arguments,
 * and how file_uri encodes a path. Each test fills a FakeDesktop with answers, hands over its
 * runner in place of real process starts, then reads back the recorded calls. A gdbus that cannot
 * be started leads to dbus-send, while one that exits with 1 leads straight to xdg-open. The item
 * is a real folder because the path guard looks at the file system before the first call.
 */
#include <map>

#include <gtest/gtest.h>

#include "paths/paths.hpp"
#include "paths/shell.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::shell {
namespace {

namespace fs = std::filesystem;
using larkspan::testing::TempDir;

// Stands in for the desktop's programs: records every argument vector and answers per program.
struct FakeDesktop {
  std::vector<std::vector<std::string>> calls;
  std::map<std::string, Result<int>> answers;

  // The lambda holds a pointer to this object, so the FakeDesktop has to outlive the runner and
  // stay where it is.
  CommandRunner runner() {
    return [this](const std::vector<std::string>& argv) -> Result<int> {
      // Recorded before the lookup, so a program without an answer still counts as an attempt.
      calls.push_back(argv);
      auto it = answers.find(argv.at(0));
      // This is a failure to start. A program that ran and failed is a successful Result holding a
      // nonzero status, and the two take different fallback paths.
      if (it == answers.end()) return Error("No such file or directory (os error 2)");
      return it->second;
    };
  }
};

class RevealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (fs::canonical(tmp_.path()) != tmp_.path()) GTEST_SKIP() << "temporary folder lies below a link";
    item_ = tmp_.mkdir("saves/My World,ü'");
  }
  std::string folder_uri() const { return "file://" + tmp_.path().string() + "/saves"; }
  // Space, comma, ü (two bytes) and apostrophe become %20, %2C, %C3%BC and %27. A raw comma would
  // split dbus-send's array into two items, and a raw apostrophe would end the quoted string given
  // to gdbus.
  std::string item_uri() const { return folder_uri() + "/My%20World%2C%C3%BC%27"; }

  TempDir tmp_;
  fs::path item_;
};

TEST_F(RevealTest, AsksTheFileManagerToShowTheItemSelected) {
  FakeDesktop desktop;
  desktop.answers.emplace("gdbus", 0);
  Status shown = reveal_in_explorer(item_, desktop.runner());
  ASSERT_TRUE(shown.ok()) << shown.error().chain();
  ASSERT_EQ(desktop.calls.size(), 1u);
  // The last two arguments are values in gdbus's text notation, a list holding one URI and an
  // empty string, so the quotes belong to the arguments themselves.
  const std::vector<std::string> expected = {"gdbus",
                                             "call",
                                             "--session",
                                             "--timeout",
                                             "10",
                                             "--dest",
                                             "org.freedesktop.FileManager1",
                                             "--object-path",
                                             "/org/freedesktop/FileManager1",
                                             "--method",
                                             "org.freedesktop.FileManager1.ShowItems",
                                             "['" + item_uri() + "']",
                                             "''"};
  EXPECT_EQ(desktop.calls[0], expected);
}

TEST_F(RevealTest, UsesDbusSendWhenGdbusIsMissing) {
  FakeDesktop desktop;
  desktop.answers.emplace("dbus-send", 0);
  ASSERT_TRUE(reveal_in_explorer(item_, desktop.runner()).ok());
  ASSERT_EQ(desktop.calls.size(), 2u);
  EXPECT_EQ(desktop.calls[1].at(0), "dbus-send");
  EXPECT_EQ(desktop.calls[1].at(8), "array:string:" + item_uri());
}

TEST_F(RevealTest, FallsBackToOpeningTheContainingFolderNeverTheItem) {
  FakeDesktop desktop;
  desktop.answers.emplace("gdbus", 1);  // no FileManager1 service on the bus
  desktop.answers.emplace("xdg-open", 0);
  ASSERT_TRUE(reveal_in_explorer(item_, desktop.runner()).ok());
  ASSERT_EQ(desktop.calls.size(), 2u);
  // xdg-open gets the parent folder, since given the item it would open that instead of showing
  // where it lies.
  EXPECT_EQ(desktop.calls[1], (std::vector<std::string>{"xdg-open", folder_uri()}));
}

TEST_F(RevealTest, FailureCarriesTheStatusAndTheDisplayTextOrNamesTheMissingProgram) {
  FakeDesktop failing;
  failing.answers.emplace("gdbus", 1);
  failing.answers.emplace("xdg-open", 4);
  Status refused = reveal_in_explorer(item_, failing.runner());
  ASSERT_FALSE(refused.ok());
  // The status shown is the 4 of xdg-open, the last program tried, not the 1 of gdbus.
  EXPECT_EQ(refused.error().chain(), "文件管理器无法显示此路径（退出状态 4）：" + paths::display_text(item_));

  FakeDesktop bare;  // none of the programs exists
  Status missing = reveal_in_explorer(item_, bare.runner());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().chain(), "无法启动文件管理器辅助程序 xdg-open: No such file or directory (os error 2)")
      << "the missing program is named, not the path";
  EXPECT_EQ(bare.calls.size(), 3u);
}

TEST_F(RevealTest, GuardErrorsComeBackBeforeAnythingRuns) {
  fs::create_directory_symlink(item_, tmp_.path() / "link");
  for (const fs::path& path : {tmp_.path() / "link", fs::path("saves"), tmp_.path() / "missing"}) {
    FakeDesktop desktop;
    // gdbus would succeed here, so an empty call list proves that the guard alone stopped the
    // request.
    desktop.answers.emplace("gdbus", 0);
    Status shown = reveal_in_explorer(path, desktop.runner());
    ASSERT_FALSE(shown.ok());
    EXPECT_EQ(shown.error().chain(), paths::guard_no_links(path).error().chain());
    EXPECT_TRUE(desktop.calls.empty());
  }
}

TEST(FileUri, PercentEncodesEverythingButUnreservedBytes) {
  EXPECT_EQ(file_uri("/home/u/.minecraft/saves/a-b_c~d"), "file:///home/u/.minecraft/saves/a-b_c~d");
  // Encoding works byte by byte and keeps "/" as the separator: \xFF is not valid UTF-8 and still
  // becomes %FF, and 新 becomes its three bytes %E6%96%B0.
  EXPECT_EQ(file_uri("/a b/%/,/'/\"/\\/\xFF/新"), "file:///a%20b/%25/%2C/%27/%22/%5C/%FF/%E6%96%B0");
}

}  // namespace
}  // namespace larkspan::shell
