/*
 * Checks the way from an installation record to a running launcher. An adapter's prepare validates
 * the record and gives a LaunchCommand of program, arguments and working directory; spawn_launcher
 * or shell_open then hands that to a starter and returns a LaunchedProcess to poll for an exit
 * code. Several tests use a RecordingStarter, so the values handed over can be compared without
 * running anything. Others really start small files created under the layout's base folder.
 */
#include "launchers/adapters.hpp"

#include <gtest/gtest.h>

#include "launcher_fixtures.hpp"
#include "launchers/launched_process.hpp"

namespace larkspan::launchers {
namespace {

using records::LauncherInstallation;
using records::LauncherKind;
using testing::LauncherLayout;
using testing::make_executable;
using testing::RecordingStarter;
namespace fs = std::filesystem;

// The table's order has to follow the LauncherKind values. The casts pin the class in each slot,
// and the address comparisons show that adapter_for returns the table's own entries.
TEST(Adapters, TableIsIndexedByKind) {
  EXPECT_NE(dynamic_cast<const Pcl2Adapter*>(ADAPTERS[0]), nullptr);
  EXPECT_NE(dynamic_cast<const HmclAdapter*>(ADAPTERS[1]), nullptr);
  EXPECT_NE(dynamic_cast<const PclCeAdapter*>(ADAPTERS[2]), nullptr);
  EXPECT_EQ(&adapter_for(LauncherKind::Pcl2), ADAPTERS[0]);
  EXPECT_EQ(&adapter_for(LauncherKind::Hmcl), ADAPTERS[1]);
  EXPECT_EQ(&adapter_for(LauncherKind::PclCe), ADAPTERS[2]);
}

TEST(Adapters, KindMismatchNamesTheAdaptersOwnKind) {
  LauncherLayout layout;
  LauncherInstallation pcl2 = layout.pcl2();
  LauncherInstallation hmcl = layout.pcl2();
  hmcl.kind = LauncherKind::Hmcl;
  // The first two members are references, so the adapters and records must outlive the table. The
  // expected text names the adapter asked, not the record given: the PCL CE adapter handed a PCL2
  // record says PCL CE.
  struct Case {
    const LauncherAdapter& adapter;
    const LauncherInstallation& installation;
    const char* expected;
  } cases[] = {
      {*ADAPTERS[2], pcl2, "启动器安装类型与 PCL CE 适配器不一致"},
      {*ADAPTERS[0], hmcl, "启动器安装类型与 PCL2 适配器不一致"},
      {*ADAPTERS[1], pcl2, "启动器安装类型与 HMCL 适配器不一致"},
  };
  for (const Case& c : cases) {
    Result<LaunchCommand> command = c.adapter.prepare(c.installation);
    ASSERT_FALSE(command.ok()) << c.expected;
    EXPECT_EQ(command.error().chain(), c.expected);
  }
}

TEST(Adapters, PrepareTheProgramArgumentsAndWorkingDirectory) {
  LauncherLayout layout;
  const fs::path dir = layout.base;
  const fs::path hmcl_exe = make_executable(dir / "HMCL" / "HMCL.exe", "x");
  const fs::path hmcl_jar = make_executable(dir / "HMCL" / "HMCL.JAR", "x");
  const fs::path java = make_executable(dir / "jdk" / "bin" / "javaw.exe", "x");
  const fs::path hmcl_dir = dir / "HMCL";

  LauncherInstallation pcl2 = layout.pcl2();
  pcl2.java = java;  // ignored for every kind but an HMCL JAR
  LauncherInstallation pcl_ce = pcl2;
  pcl_ce.kind = LauncherKind::PclCe;
  // Apart from their ids, the two HMCL records differ only in the executable. The EXE runs
  // directly without arguments, while the JAR makes Java the program and goes behind -jar, even
  // with an upper-case extension.
  LauncherInstallation exe{"h1", LauncherKind::Hmcl, hmcl_exe, hmcl_dir, layout.root, java, 1};
  LauncherInstallation jar{"h2", LauncherKind::Hmcl, hmcl_jar, hmcl_dir, layout.root, java, 1};

  struct Case {
    const LauncherInstallation& installation;
    LaunchCommand expected;
  } cases[] = {
      {pcl2, {layout.launcher_exe, {}, layout.launcher_dir}},
      {pcl_ce, {layout.launcher_exe, {}, layout.launcher_dir}},
      {exe, {hmcl_exe, {}, hmcl_dir}},
      {jar, {java, {"-jar", hmcl_jar.string()}, hmcl_dir}},
  };
  for (const Case& c : cases) {
    Result<LaunchCommand> command = adapter_for(c.installation.kind).prepare(c.installation);
    ASSERT_TRUE(command.ok()) << command.error().chain();
    EXPECT_EQ(*command, c.expected) << c.installation.executable;
  }
}

TEST(Adapters, ValidationErrorIsReturnedUnchanged) {
  LauncherLayout layout;
  LauncherInstallation installation = layout.pcl2();
  // The rest of the record stays valid, so the root is what prepare refuses. Comparing the whole
  // chain shows that the adapter adds no text of its own.
  installation.root = layout.base / "no-root";
  Result<LaunchCommand> command = adapter_for(LauncherKind::Pcl2).prepare(installation);
  ASSERT_FALSE(command.ok());
  EXPECT_EQ(command.error().chain(),
            "路径不可访问：" + (layout.base / "no-root").string() + ": No such file or directory (os error 2)");
}

TEST(SpawnLauncher, HandsTheCommandToTheStarterAsItIs) {
  RecordingStarter starter;
  // The jar path contains a space and must arrive as one argument, neither split nor quoted.
  LaunchCommand command{"/opt/jdk/bin/java", {"-jar", "/opt/HMCL/HMCL 3.jar"}, "/opt/HMCL"};
  Result<LaunchedProcess> process = spawn_launcher(command, starter);
  ASSERT_TRUE(process.ok()) << process.error().chain();
  EXPECT_EQ(process->via(), LaunchedProcess::Via::Spawned);
  ASSERT_EQ(starter.starts.size(), 1U);
  EXPECT_EQ(starter.starts[0].program, command.program);
  EXPECT_EQ(starter.starts[0].args, command.args);
  EXPECT_EQ(starter.starts[0].working_dir, command.working_dir);
  Result<std::optional<uint32_t>> state = process->try_wait();
  ASSERT_TRUE(state.ok());
  EXPECT_FALSE(state->has_value());
}

// Arguments in the command are dropped without an error on this route, and via() tells it apart
// from a plain spawn.
TEST(ShellOpen, PassesOnlyTheProgramAndWorkingDirectory) {
  RecordingStarter starter;
  Result<LaunchedProcess> process = shell_open(LaunchCommand{"/games/start.cmd", {"ignored"}, "/games"}, starter);
  ASSERT_TRUE(process.ok()) << process.error().chain();
  EXPECT_EQ(process->via(), LaunchedProcess::Via::Shell);
  ASSERT_EQ(starter.starts.size(), 1U);
  EXPECT_EQ(starter.starts[0].program, "/games/start.cmd");
  EXPECT_TRUE(starter.starts[0].args.empty());
  EXPECT_EQ(starter.starts[0].working_dir, "/games");
}

TEST(SpawnLauncher, FailureNamesTheProgramWithTheSystemErrorAsCause) {
  RecordingStarter starter;
  // The stored error makes the start fail in both passes of the loop, so the direct and the shell
  // route must give the same text. message() is the outermost text alone; chain() appends the
  // cause after a colon.
  starter.failure = Error("Exec format error (os error 8)");
  for (bool shell : {false, true}) {
    LaunchCommand command{"/opt/PCL/Plain Craft Launcher 2.exe", {}, "/opt/PCL"};
    Result<LaunchedProcess> process = shell ? shell_open(command, starter) : spawn_launcher(command, starter);
    ASSERT_FALSE(process.ok());
    EXPECT_EQ(process.error().message(), "无法打开启动器：/opt/PCL/Plain Craft Launcher 2.exe");
    EXPECT_EQ(process.error().chain(),
              "无法打开启动器：/opt/PCL/Plain Craft Launcher 2.exe: Exec format error (os error 8)");
  }
}

// Real starts: the prepared command runs exactly the program, arguments and directory it names.
TEST(SpawnLauncher, HmclJarStartsJavaWithDashJarInTheWorkingDirectory) {
  LauncherLayout layout;
  const fs::path dir = layout.base;
  const fs::path out = dir / "java-args.txt";
  // A shell script takes Java's place and writes each argument in its own brackets, then the
  // current directory. An argument split at the space in "HMCL Launcher" would show up as two
  // bracketed lines.
  const fs::path java = make_executable(
      dir / "jdk" / "bin" / "java",
      "#!/usr/bin/sh\n{ for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; pwd; } > '" + out.string() + "'\n");
  const fs::path jar = make_executable(dir / "HMCL Launcher" / "HMCL-3.5.jar", "PK");
  LauncherInstallation installation{"h", LauncherKind::Hmcl, jar, jar.parent_path(), layout.root, java, 1};

  Result<LaunchCommand> command = adapter_for(installation.kind).prepare(installation);
  ASSERT_TRUE(command.ok()) << command.error().chain();
  Result<LaunchedProcess> process = spawn_launcher(*command);
  ASSERT_TRUE(process.ok()) << process.error().chain();
  // try_wait does not block, so the loop polls every 10 ms for at most about 5 seconds. If the
  // child hangs, code stays empty, which is not equal to 0, so the check below fails instead of
  // the test hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::optional<uint32_t> code;
  while (!code && std::chrono::steady_clock::now() < deadline) {
    Result<std::optional<uint32_t>> state = process->try_wait();
    ASSERT_TRUE(state.ok()) << state.error().chain();
    code = *state;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(code, 0U);
  EXPECT_EQ(testing::read_file(out), "[-jar]\n[" + jar.string() + "]\n" + jar.parent_path().string() + "\n");
}

TEST(SpawnLauncher, WindowsProgramFailsWithTheSystemsError) {
  LauncherLayout layout;
  // The explicit length of 6 keeps the zero bytes; the bare literal would end after three. The
  // file is executable but neither ELF nor a "#!" script, so Linux refuses it with ENOEXEC, error
  // 8.
  const fs::path exe = make_executable(layout.base / "PCL" / "Plain Craft Launcher 2.exe",
                                       std::string("MZ\x90\0\3\0", 6));
  Result<LaunchedProcess> process = spawn_launcher(LaunchCommand{exe, {}, layout.launcher_dir});
  ASSERT_FALSE(process.ok());
  EXPECT_EQ(process.error().chain(), "无法打开启动器：" + exe.string() + ": Exec format error (os error 8)");
}

TEST(LookAfterStart, WaitsTheLaunchWaitThenLooksOnce) {
  LauncherLayout layout;
  const fs::path quits = make_executable(layout.base / "quits.exe", "#!/usr/bin/sh\nexit 3\n");
  // Sleeping one second outlasts the 250 ms wait, so the look finds the script still running.
  // Raising kLaunchWait towards a second would need a longer sleep here.
  const fs::path stays = make_executable(layout.base / "stays.exe", "#!/usr/bin/sh\nsleep 1\n");
  EXPECT_EQ(kLaunchWait, std::chrono::milliseconds(250));

  Result<LaunchedProcess> quitting = spawn_launcher(LaunchCommand{quits, {}, layout.base});
  ASSERT_TRUE(quitting.ok()) << quitting.error().chain();
  Result<std::optional<uint32_t>> quit_state = look_after_start(*quitting);
  ASSERT_TRUE(quit_state.ok()) << quit_state.error().chain();
  EXPECT_EQ(*quit_state, 3U);

  Result<LaunchedProcess> staying = spawn_launcher(LaunchCommand{stays, {}, layout.base});
  ASSERT_TRUE(staying.ok()) << staying.error().chain();
  // Taken after the spawn, so the span measured is look_after_start's own wait.
  const auto before = std::chrono::steady_clock::now();
  Result<std::optional<uint32_t>> stay_state = look_after_start(*staying);
  EXPECT_GE(std::chrono::steady_clock::now() - before, kLaunchWait);
  ASSERT_TRUE(stay_state.ok()) << stay_state.error().chain();
  EXPECT_EQ(*stay_state, std::nullopt);  // still running; dropping it leaves it running
}

}  // namespace
}  // namespace larkspan::launchers
