/*
 * Tests which files may be bound as launch scripts and how a bound script is started. Validation
 * is checked on real files, and the choice of interpreter on plain text without touching the disk.
 * The fixture then joins both with a binding: run_linked_script checks the binding first, then
 * that a script is set, then the script itself, and only then starts the interpreter. Tests that
 * pass the recording starter inspect the planned start, while calls without it run real processes.
 */
#include "launch_scripts/script_check.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "launch_scripts/linked_script.hpp"
#include "launch_scripts/shell_start.hpp"
#include "launchers/bindings.hpp"
#include "launchers/launcher_fixtures.hpp"
#include "support/error_texts.hpp"

namespace larkspan::launch_scripts {
namespace {

using records::LaunchScript;
using testing::LauncherLayout;
using testing::make_executable;
namespace fs = std::filesystem;

using testing::message_of;

// A script is accepted by its .sh extension in either letter case, even when empty, or by a first
// line that begins with #!. The .bat and .cmd extensions are refused before the content counts, so
// START.CMD fails despite its #!/bin/sh line. The path must be absolute, must not be a link and
// must name a file; the working directory must be an existing directory.
TEST(ValidateScript, OnlyShellScriptsInAnExistingWorkingDirectory) {
  LauncherLayout layout;
  const fs::path dir = layout.base;
  const fs::path work = layout.custom_game_dir;
  // A directory whose name ends in .sh shows that the extension alone is not enough.
  fs::create_directories(dir / "folder.sh");
  fs::create_symlink(make_executable(dir / "real.sh", "x"), dir / "linked.sh");
  const std::string kChoose = "请选择该版本的 Shell 启动脚本（.sh 或以 #! 开头的文件）";
  const std::string kBatch = "这是 Windows 批处理脚本，无法在 Linux 上运行：";
  // The entries are built from top to bottom, and make_executable creates the files on the way.
  // The later entries that reuse start.sh depend on the first one having written it.
  struct Case {
    LaunchScript script;
    std::string expected;
  } cases[] = {
      {{make_executable(dir / "start.sh", "java -jar x\n"), work}, "ok"},
      {{make_executable(dir / "START.SH", ""), work}, "ok"},
      {{make_executable(dir / "start", "#!/bin/bash\n"), work}, "ok"},
      {{make_executable(dir / "launch.txt", "#!/usr/bin/env sh\n"), work}, "ok"},
      {{make_executable(dir / "start.bat", "@echo off\r\n"), work}, kBatch + (dir / "start.bat").string()},
      {{make_executable(dir / "START.CMD", "#!/bin/sh\n"), work}, kBatch + (dir / "START.CMD").string()},
      {{make_executable(dir / "start.ps1", "x"), work}, kChoose},
      {{make_executable(dir / "plain", "java -jar x\n"), work}, kChoose},
      {{make_executable(dir / "empty", ""), work}, kChoose},
      {{dir / "folder.sh", work}, kChoose},
      {{dir / "linked.sh", work}, "默认不跟随符号链接或重解析点：" + (dir / "linked.sh").string()},
      {{dir / "gone.sh", work},
       "路径不可访问：" + (dir / "gone.sh").string() + ": No such file or directory (os error 2)"},
      {{"start.sh", work}, "请选择绝对路径：start.sh"},
      {{dir / "start.sh", dir / "start.sh"}, "启动脚本工作目录不可用"},
      {{dir / "start.sh", dir / "nowhere"},
       "路径不可访问：" + (dir / "nowhere").string() + ": No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(message_of(validate_script(c.script)), c.expected) << c.script.path;
  }
}

// The interpreter runs up to the first white space, and the rest of the line, trimmed, becomes one
// single argument ahead of the script path. So "python3 -u" stays in one piece, and the semicolon
// in "/bin/sh;" is part of the name rather than a command separator. An interpreter that is not an
// absolute path is refused; text without #! falls back to /bin/sh.
TEST(ShellStart, TheInterpreterLineOrElseBinSh) {
  // The space in the name shows that the path stays one argument.
  const fs::path script = "/games/start 1.20.sh";
  struct Case {
    std::string head;
    std::string interpreter;  // empty: refused
    std::vector<std::string> args;
  } cases[] = {
      {"java -jar x\n", "/bin/sh", {script}},
      {"", "/bin/sh", {script}},
      {"#!/bin/bash\nexec java\n", "/bin/bash", {script}},
      {"#! /bin/bash -e \r\n", "/bin/bash", {"-e", script}},
      {"#!/usr/bin/env  python3 -u\n", "/usr/bin/env", {"python3 -u", script}},
      {"#!/bin/sh; rm -rf ~\n", "/bin/sh;", {"rm -rf ~", script}},
      {"#!bash\n", "", {}},
      {"#!\n", "", {}},
      {"#!   \n", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    Result<ShellStart> start = shell_start_from(c.head, script);
    // Refused lines end here, since there is no start to compare.
    if (c.interpreter.empty()) {
      ASSERT_FALSE(start.ok());
      EXPECT_EQ(start.error().chain(), "启动脚本的 #! 行无效：" + script.string());
      continue;
    }
    ASSERT_TRUE(start.ok()) << start.error().chain();
    EXPECT_EQ(start->interpreter, c.interpreter);
    EXPECT_EQ(start->args, c.args);
  }
}

struct FakeDialog {
  std::vector<std::pair<std::string, std::vector<std::string>>> filters;
  // Callable only on a temporary or moved dialog, and it returns the dialog by value.
  // add_script_filter therefore has to move its argument along and hand back the result, or the
  // filter is lost.
  FakeDialog add_pattern_filter(std::string name, std::vector<std::string> patterns) && {
    filters.emplace_back(std::move(name), std::move(patterns));
    return std::move(*this);
  }
};

TEST(AddScriptFilter, ShowsShellScriptsWithOrWithoutAnExtension) {
  FakeDialog dialog = add_script_filter(FakeDialog{});
  ASSERT_EQ(dialog.filters.size(), 1U);
  EXPECT_EQ(dialog.filters[0].first, "Shell 脚本");
  // The bare star keeps scripts without an extension selectable; validate_script sorts out the
  // wrong files afterwards.
  EXPECT_EQ(dialog.filters[0].second, (std::vector<std::string>{"*.sh", "*"}));
}

// version is declared before mapping because the binding is built from it. The new binding has no
// script, so each test that needs one sets mapping.script itself.
class RunLinkedScript : public ::testing::Test {
 protected:
  LauncherLayout layout;
  records::Item version = layout.shared_version_item();
  records::LaunchMapping mapping = *launchers::bind_manually(layout.custom_instance_item(), layout.pcl2(), version,
                                                             layout.custom_game_dir);
  testing::RecordingStarter starter;
};

TEST_F(RunLinkedScript, StartsTheInterpreterWithTheScriptInItsWorkingDirectory) {
  // The file has no #! line, so /bin/sh is expected, and its name has a space that must not split
  // the argument.
  const fs::path script = make_executable(layout.base / "scripts" / "Start 1.20.sh", "java -jar x; echo $HOME\n");
  mapping.script = LaunchScript{script, layout.custom_game_dir};
  Result<launchers::LaunchedProcess> process = launchers::run_linked_script(layout.pcl2(), mapping, version, starter);
  ASSERT_TRUE(process.ok()) << process.error().chain();
  EXPECT_EQ(process->via(), launchers::LaunchedProcess::Via::Shell);
  ASSERT_EQ(starter.starts.size(), 1U);
  EXPECT_EQ(starter.starts[0].program, "/bin/sh");
  // The path is the only argument. The script's text, with its semicolon and $HOME, never reaches
  // a command line.
  EXPECT_EQ(starter.starts[0].args, std::vector<std::string>{script.string()});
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

  // From here on a script is set, so the errors come from the checks on the script itself.
  mapping.script = LaunchScript{make_executable(layout.base / "start.ps1", "x"), layout.custom_game_dir};
  Result<launchers::LaunchedProcess> wrong = launchers::run_linked_script(layout.pcl2(), mapping, version, starter);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().chain(), "请选择该版本的 Shell 启动脚本（.sh 或以 #! 开头的文件）");

  const fs::path batch = make_executable(layout.base / "PCL" / "LatestLaunch.bat", "@echo off\r\njava -jar x\r\n");
  mapping.script = LaunchScript{batch, layout.custom_game_dir};
  Result<launchers::LaunchedProcess> windows = launchers::run_linked_script(layout.pcl2(), mapping, version, starter);
  ASSERT_FALSE(windows.ok());
  EXPECT_EQ(windows.error().chain(), "这是 Windows 批处理脚本，无法在 Linux 上运行：" + batch.string());

  // Having a #! line makes the file eligible, but its relative interpreter is refused when the
  // start is worked out.
  mapping.script = LaunchScript{make_executable(layout.base / "bad", "#!sh\n"), layout.custom_game_dir};
  Result<launchers::LaunchedProcess> bad_line = launchers::run_linked_script(layout.pcl2(), mapping, version, starter);
  ASSERT_FALSE(bad_line.ok());
  EXPECT_EQ(bad_line.error().chain(), "启动脚本的 #! 行无效：" + (layout.base / "bad").string());
  // None of the five refusals above got as far as starting a process.
  EXPECT_TRUE(starter.starts.empty());
}

// Real starts. A script without an interpreter line runs under /bin/sh even when it is not marked
// executable; one with an interpreter line runs under that interpreter; a missing interpreter is named.
TEST_F(RunLinkedScript, ShellScriptsRunUnderTheirInterpreter) {
  const fs::path out = layout.base / "ran.txt";
  // Runs one script for real and returns its exit code, or nullopt if it cannot be started, cannot
  // be polled or is still running after five seconds. A nullopt never equals an expected code, so
  // a hanging script fails the test instead of blocking it.
  const auto run = [&](const fs::path& script) -> std::optional<uint32_t> {
    // Removes the output of the run before, so that text found afterwards must come from this one.
    fs::remove(out);
    mapping.script = LaunchScript{script, layout.custom_game_dir};
    Result<launchers::LaunchedProcess> ran = launchers::run_linked_script(layout.pcl2(), mapping, version);
    EXPECT_TRUE(ran.ok()) << ran.error().chain();
    if (!ran.ok()) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::optional<uint32_t> code;
    while (!code && std::chrono::steady_clock::now() < deadline) {
      // try_wait does not block: an empty value means still running, and the loop asks again after
      // ten milliseconds.
      Result<std::optional<uint32_t>> state = ran->try_wait();
      EXPECT_TRUE(state.ok()) << state.error().chain();
      if (!state.ok()) return std::nullopt;
      code = *state;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return code;
  };
  // Writes the argument count, the script's own path and the current directory. The braces send
  // both commands to one redirection; the quotes keep the path whole.
  const std::string body = "{ echo \"$#\" \"$0\"; pwd; } > '" + out.string() + "'\n";
  const fs::path plain = layout.base / "scripts" / "start 1.20.sh";
  fs::create_directories(plain.parent_path());
  std::ofstream(plain) << body;
  // No execute bit: the interpreter only has to read the script.
  fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(run(plain), 0U);
  // The 0 shows that the script itself gets no arguments, and the second line that it ran in the
  // bound working directory.
  EXPECT_EQ(testing::read_file(out), "0 " + plain.string() + "\n" + layout.custom_game_dir.string() + "\n");

  // The -e belongs to bash and must not show up in the script's argument count, which stays 0.
  const fs::path bash = make_executable(layout.base / "scripts" / "start", "#!/bin/bash -e\n" + body);
  EXPECT_EQ(run(bash), 0U);
  EXPECT_EQ(testing::read_file(out), "0 " + bash.string() + "\n" + layout.custom_game_dir.string() + "\n");

  const fs::path failing = make_executable(layout.base / "scripts" / "fail.sh", "exit 3\n");
  // A script that ends with an error still counts as started; its code comes through unchanged.
  EXPECT_EQ(run(failing), 3U);

  const fs::path missing = make_executable(layout.base / "scripts" / "missing.sh", "#!/nonexistent/sh\n");
  // Started without the run helper, which expects a successful start. Here the start itself fails,
  // and the error joins the script's path with the system's reason.
  mapping.script = LaunchScript{missing, layout.custom_game_dir};
  Result<launchers::LaunchedProcess> refused = launchers::run_linked_script(layout.pcl2(), mapping, version);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().chain(),
            "无法运行启动脚本：" + missing.string() + ": No such file or directory (os error 2)");
}

}  // namespace
}  // namespace larkspan::launch_scripts
