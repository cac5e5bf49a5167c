#include "launch_scripts/script_check.hpp"

#include <gtest/gtest.h>

#include "launch_scripts/linked_script.hpp"
#include "launchers/bindings.hpp"
#include "launchers/launcher_fixtures.hpp"

namespace larkspan::launch_scripts {
namespace {

using records::LaunchScript;
using testing::LauncherLayout;
using testing::make_executable;
namespace fs = std::filesystem;

std::string message_of(const Status& status) { return status.ok() ? std::string("ok") : status.error().chain(); }

TEST(ValidateScript, OnlyBatOrCmdFilesInAnExistingWorkingDirectory) {
  LauncherLayout layout;
  const fs::path dir = layout.base;
  const fs::path work = layout.custom_game_dir;
  fs::create_directories(dir / "folder.bat");
  fs::create_symlink(make_executable(dir / "real.bat", "x"), dir / "linked.bat");
  const std::string kChoose = "请选择该版本导出的 BAT 或 CMD 启动脚本";
  struct Case {
    LaunchScript script;
    std::string expected;
  } cases[] = {
      {{make_executable(dir / "start.bat", "x"), work}, "ok"},
      {{make_executable(dir / "START.CMD", "x"), work}, "ok"},
      {{make_executable(dir / "start.ps1", "x"), work}, kChoose},
      {{make_executable(dir / "start", "x"), work}, kChoose},
      {{dir / "folder.bat", work}, kChoose},
      {{dir / "linked.bat", work}, "默认不跟随符号链接或重解析点：" + (dir / "linked.bat").string()},
      {{dir / "gone.bat", work}, "路径不可访问：" + (dir / "gone.bat").string() + ": No such file or directory (os error 2)"},
      {{"start.bat", work}, "请选择绝对路径：start.bat"},
      {{dir / "start.bat", dir / "start.bat"}, "启动脚本工作目录不可用"},
      {{dir / "start.bat", dir / "nowhere"}, "路径不可访问：" + (dir / "nowhere").string() + ": No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(message_of(validate_script(c.script)), c.expected) << c.script.path;
  }
}

struct FakeDialog {
  std::vector<std::pair<std::string, std::vector<std::string>>> filters;
  FakeDialog add_filter(std::string name, std::vector<std::string> extensions) && {
    filters.emplace_back(std::move(name), std::move(extensions));
    return std::move(*this);
  }
};

TEST(AddScriptFilter, AddsBatAndCmd) {
  FakeDialog dialog = add_script_filter(FakeDialog{});
  ASSERT_EQ(dialog.filters.size(), 1U);
  EXPECT_EQ(dialog.filters[0].first, "BAT / CMD");
  EXPECT_EQ(dialog.filters[0].second, (std::vector<std::string>{"bat", "cmd"}));
}

class RunLinkedScript : public ::testing::Test {
 protected:
  LauncherLayout layout;
  records::Item version = layout.shared_version_item();
  records::LaunchMapping mapping =
      *launchers::bind_manually(layout.custom_instance_item(), layout.pcl2(), version, layout.custom_game_dir);
  testing::RecordingStarter starter;
};

TEST_F(RunLinkedScript, OpensTheBoundScriptByItselfInItsWorkingDirectory) {
  const fs::path script = make_executable(layout.base / "scripts" / "Start 1.20.CMD", "@echo off\r\n");
  mapping.script = LaunchScript{script, layout.custom_game_dir};
  Result<launchers::LaunchedProcess> process = launchers::run_linked_script(layout.pcl2(), mapping, version, starter);
  ASSERT_TRUE(process.ok()) << process.error().chain();
  EXPECT_EQ(process->via(), launchers::LaunchedProcess::Via::Shell);
  ASSERT_EQ(starter.starts.size(), 1U);
  EXPECT_EQ(starter.starts[0].program, script);
  EXPECT_TRUE(starter.starts[0].args.empty());
  EXPECT_EQ(starter.starts[0].working_dir, layout.custom_game_dir);
}

TEST_F(RunLinkedScript, BindingFirstThenScriptPresenceThenScriptChecks) {
  records::LauncherInstallation other = layout.pcl2();
  other.id = "launcher-9";
  // A stale binding without a script reports the binding, not the missing script.
  Result<launchers::LaunchedProcess> foreign = launchers::run_linked_script(other, mapping, version, starter);
  ASSERT_FALSE(foreign.ok());
  EXPECT_EQ(foreign.error().chain(), "映射与启动器安装 ID 不一致");

  Result<launchers::LaunchedProcess> unbound = launchers::run_linked_script(layout.pcl2(), mapping, version, starter);
  ASSERT_FALSE(unbound.ok());
  EXPECT_EQ(unbound.error().chain(), "请先在设置关联中绑定该版本的启动脚本");

  mapping.script = LaunchScript{make_executable(layout.base / "start.ps1", "x"), layout.custom_game_dir};
  Result<launchers::LaunchedProcess> wrong = launchers::run_linked_script(layout.pcl2(), mapping, version, starter);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().chain(), "请选择该版本导出的 BAT 或 CMD 启动脚本");
  EXPECT_TRUE(starter.starts.empty());
}

// Real starts: the system decides. A batch file has no handler here; an executable script runs.
TEST_F(RunLinkedScript, TheSystemDecidesWhatRuns) {
  const fs::path batch = make_executable(layout.base / "scripts" / "start.bat", "@echo off\r\njava -jar x\r\n");
  mapping.script = LaunchScript{batch, layout.custom_game_dir};
  Result<launchers::LaunchedProcess> refused = launchers::run_linked_script(layout.pcl2(), mapping, version);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().chain(), "无法运行启动脚本：" + batch.string() + ": Exec format error (os error 8)");

  const fs::path out = layout.base / "ran.txt";
  const fs::path runnable =
      make_executable(layout.base / "scripts" / "run.cmd", "#!/usr/bin/sh\n{ echo \"$#\"; pwd; } > '" + out.string() + "'\n");
  mapping.script = LaunchScript{runnable, layout.custom_game_dir};
  Result<launchers::LaunchedProcess> ran = launchers::run_linked_script(layout.pcl2(), mapping, version);
  ASSERT_TRUE(ran.ok()) << ran.error().chain();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::optional<uint32_t> code;
  while (!code && std::chrono::steady_clock::now() < deadline) {
    Result<std::optional<uint32_t>> state = ran->try_wait();
    ASSERT_TRUE(state.ok()) << state.error().chain();
    code = *state;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(code, 0U);
  EXPECT_EQ(testing::read_file(out), "0\n" + layout.custom_game_dir.string() + "\n");
}

}  // namespace
}  // namespace larkspan::launch_scripts
