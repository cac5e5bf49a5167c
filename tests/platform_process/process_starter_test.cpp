/*
 * Runs real shell scripts through system_process_starter() and checks what a child receives, how
 * its end is reported and which requests are refused. Scripts are written to a temporary folder,
 * and a script that records something writes it to a file named by its first argument. That file
 * is complete only once the child has ended, so it is read after wait_for_exit. Signal settings
 * belong to the whole test process, so a test that changes them puts them back before any
 * assertion on the started child can leave the test.
 */
#include "platform/process_starter.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/process_child.hpp"
#include "support/process_wait.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::platform {
namespace {

namespace fs = std::filesystem;
using larkspan::testing::read_file;
using larkspan::testing::TempDir;

// The permissions replace those the file was created with, so a caller passing only read and write
// gets a file that cannot be executed. The default includes the execute bit.
fs::path make_script(const TempDir& dir, const std::string& name, const std::string& body,
                     fs::perms perms = fs::perms::owner_all) {
  fs::path path = dir.write(name, body);
  fs::permissions(path, perms, fs::perm_options::replace);
  return path;
}

using larkspan::testing::wait_for_exit;

// Whether a process with this id still exists in any state (a zombie counts).
bool process_exists(pid_t pid) { return fs::exists(fs::path("/proc") / std::to_string(pid)); }

TEST(SystemProcessStarter, StartsProgramWithArgumentVectorAndWorkingDirectory) {
  TempDir dir;
  fs::path work = dir.mkdir("work dir");
  fs::path out = dir.path() / "out.txt";
  // Prints the program name, then each argument in brackets on its own line, then the working
  // directory. The brackets make an empty argument visible as []. The output path is itself the
  // first argument, so it heads the list.
  fs::path script =
      make_script(dir, "record.sh",
                  "#!/usr/bin/sh\n"
                  "{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; pwd; } > \"$1\"\n");

  Result<std::unique_ptr<StartedProcess>> started = system_process_starter().start(
      ProcessSpec{script, {out.string(), "-jar", "a b", "", "$HOME;*", "x\"y"}, work});
  ASSERT_TRUE(started.ok()) << started.error().chain();
  EXPECT_EQ(wait_for_exit(**started), 0U);

  // No shell took part: spaces, quotes, globs and dollar signs arrive as they were given.
  EXPECT_EQ(read_file(out),
            script.string() + "\n[" + out.string() + "]\n[-jar]\n[a b]\n[]\n[$HOME;*]\n[x\"y]\n" + work.string() + "\n");
}

TEST(SystemProcessStarter, ChildGetsNullInputNoStrayDescriptorsNewSessionAndDefaultSignals) {
  TempDir dir;
  fs::path out = dir.path() / "out.txt";
  // A descriptor this process leaves inheritable must not reach the child.
  int stray = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  // Numbers 0 to 2 are the standard streams, which would say nothing about a stray descriptor.
  ASSERT_GE(stray, 3);
  // The redirection has to come first, because the later set replaces $1 with fields of the stat
  // file. There field 1 is the process id and field 6 the session id, and the two are equal only
  // in a session leader. The script name has no space, which would shift the fields.
  fs::path script = make_script(dir, "probe.sh",
                                "#!/usr/bin/sh\n"
                                "exec > \"$1\"\n"
                                "readlink /proc/$$/fd/0\n"
                                "if [ -e /proc/$$/fd/" +
                                    std::to_string(stray) +
                                    " ]; then echo stray-open; else echo stray-closed; fi\n"
                                    "set -- $(cat /proc/$$/stat)\n"
                                    "if [ \"$6\" = \"$$\" ]; then echo own-session; else echo shared-session; fi\n"
                                    // exec: a grep the shell started would read the shell's status while the shell may
                                    // still be inside fork, every signal blocked for that moment; in the shell's place
                                    // grep keeps the mask and the ignored set the shell was given.
                                    "exec grep -E '^(SigBlk|SigIgn):' /proc/self/status\n");

  // This process blocks SIGUSR2 and ignores SIGUSR1; neither may carry over.
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR2);
  sigset_t old_mask;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &old_mask), 0);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old_usr1 {};
  ASSERT_EQ(sigaction(SIGUSR1, &ignore, &old_usr1), 0);

  // The child has to be started while SIGUSR2 is blocked, SIGUSR1 is ignored and the stray
  // descriptor is open, since a new process inherits all three unless the starter prevents it.
  Result<std::unique_ptr<StartedProcess>> started = system_process_starter().start(
      ProcessSpec{script, {out.string()}, dir.path()});

  // Restored before the first assertion on the result: a failed ASSERT returns from the test and
  // would leave the changed settings to the tests that follow.
  sigaction(SIGUSR1, &old_usr1, nullptr);
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::close(stray);
  ASSERT_TRUE(started.ok()) << started.error().chain();
  EXPECT_EQ(wait_for_exit(**started), 0U);

  std::string report = read_file(out);
  EXPECT_NE(report.find("/dev/null\n"), std::string::npos) << report;
  EXPECT_NE(report.find("stray-closed\n"), std::string::npos) << report;
  EXPECT_NE(report.find("own-session\n"), std::string::npos) << report;
  // The mask is sixteen hexadecimal digits, one bit for each signal, so all zeros means that
  // nothing is blocked.
  EXPECT_NE(report.find("SigBlk:\t0000000000000000\n"), std::string::npos) << report;
  size_t ign = report.find("SigIgn:\t");
  ASSERT_NE(ign, std::string::npos) << report;
  // "SigIgn:" and the tab are 8 characters, so the digits start at ign + 8.
  unsigned long long ignored_bits = std::stoull(report.substr(ign + 8, 16), nullptr, 16);
  // Signal n is bit n - 1. Where SIGUSR1 is 10, as on x86 Linux, the bit tested is 1 << 9, or
  // 0x200. Other ignored signals do not fail the test.
  EXPECT_EQ(ignored_bits & (1ULL << (SIGUSR1 - 1)), 0ULL) << report;
}

TEST(SystemProcessStarter, ReportsExitCodesAndSignals) {
  // A child ended by a signal reports 128 plus the signal number, as a shell does: SIGTERM is 15,
  // so the last case expects 143.
  struct Case {
    const char* body;
    uint32_t code;
  } cases[] = {
      {"exit 0", 0},
      {"exit 1", 1},
      {"exit 7", 7},
      {"kill -TERM $$", 128 + SIGTERM},
  };
  TempDir dir;
  for (const Case& c : cases) {
    fs::path script = make_script(dir, "exit.sh", std::string("#!/usr/bin/sh\n") + c.body + "\n");
    Result<std::unique_ptr<StartedProcess>> started = system_process_starter().start(ProcessSpec{script, {}, dir.path()});
    ASSERT_TRUE(started.ok()) << started.error().chain();
    EXPECT_EQ(wait_for_exit(**started), c.code) << c.body;
    // Once reaped, the same answer comes back instead of an error.
    Result<std::optional<uint32_t>> again = (*started)->try_wait();
    ASSERT_TRUE(again.ok()) << again.error().chain();
    // An empty optional never equals a number, so this also fails if the ended child is reported
    // as still running.
    EXPECT_EQ(again.value(), c.code) << c.body;
  }
}

TEST(SystemProcessStarter, PollingARunningProgramDoesNotBlock) {
  TempDir dir;
  fs::path script = make_script(dir, "slow.sh", "#!/usr/bin/sh\nsleep 0.5\n");
  Result<std::unique_ptr<StartedProcess>> started = system_process_starter().start(ProcessSpec{script, {}, dir.path()});
  ASSERT_TRUE(started.ok()) << started.error().chain();
  const auto before = std::chrono::steady_clock::now();
  Result<std::optional<uint32_t>> state = (*started)->try_wait();
  // The script sleeps for 500 ms, so a call that waited for its end would go well past the 200 ms
  // allowed.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
  ASSERT_TRUE(state.ok()) << state.error().chain();
  // Success with an empty optional means still running. An error would have stopped the test one
  // line earlier.
  EXPECT_FALSE(state.value().has_value());
  EXPECT_EQ(wait_for_exit(**started), 0U);
}

TEST(SystemProcessStarter, DroppedRunningChildIsReapedWhenItEnds) {
  TempDir dir;
  fs::path script = make_script(dir, "short.sh", "#!/usr/bin/sh\nsleep 0.2\n");
  Result<std::unique_ptr<StartedProcess>> started = system_process_starter().start(ProcessSpec{script, {}, dir.path()});
  ASSERT_TRUE(started.ok()) << started.error().chain();
  auto* child = dynamic_cast<ChildProcess*>(started->get());
  ASSERT_NE(child, nullptr);
  // The id is copied now because reset() destroys the object that child points to.
  const pid_t pid = child->pid();
  started->reset();  // dropped while it still runs: it is not ended
  // Relies on the script still being in its 200 ms sleep. It shows that dropping the object
  // neither ends the child nor waits for it.
  EXPECT_TRUE(process_exists(pid));

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // An ended child keeps its /proc entry until someone collects its status, so the entry
  // disappears only after reaping. The five seconds are an upper limit, not an expected time.
  while (process_exists(pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(process_exists(pid)) << "the ended child was left as a zombie";
}

TEST(SystemProcessStarter, RefusesWhatTheSystemCannotRun) {
  TempDir dir;
  fs::path batch = make_script(dir, "start.bat", "@echo off\r\njava -jar x.jar\r\n");
  // The length is given because the text contains zero bytes: without it the string would stop
  // after the first three. Neither this file nor the batch file starts with #! or an ELF header.
  fs::path windows_exe = make_script(dir, "PCL2.exe", std::string("MZ\x90\0\3\0\0\0", 8));
  fs::path not_executable = make_script(dir, "plain.sh", "#!/usr/bin/sh\nexit 0\n",
                                        fs::perms::owner_read | fs::perms::owner_write);
  fs::path native = dir.path() / "native.sh";
  // copy_file also copies the permission bits, so native.sh can be run. The cases that use it can
  // therefore fail only because of their working directory.
  fs::copy_file(make_script(dir, "ok.sh", "#!/usr/bin/sh\nexit 0\n"), native);
  // The expected text is a fragment holding the Linux errno: 8 is ENOEXEC, 13 EACCES, 2 ENOENT and
  // 22 EINVAL. ok.sh does exist in the working directory, and the relative name still gives 22 and
  // not 2.
  struct Case {
    ProcessSpec request;
    const char* expected;
  } cases[] = {
      // A batch file or a Windows program has no handler here: the system's own error.
      {{batch, {}, dir.path()}, "(os error 8)"},
      {{windows_exe, {}, dir.path()}, "(os error 8)"},
      {{not_executable, {}, dir.path()}, "(os error 13)"},
      {{dir.path() / "missing", {}, dir.path()}, "(os error 2)"},
      {{native, {}, dir.path() / "no such dir"}, "(os error 2)"},
      // A relative program is never looked up anywhere.
      {{"ok.sh", {}, dir.path()}, "(os error 22)"},
      {{native, {}, ""}, "(os error 22)"},
  };
  for (const Case& c : cases) {
    Result<std::unique_ptr<StartedProcess>> started = system_process_starter().start(c.request);
    ASSERT_FALSE(started.ok()) << c.request.program;
    EXPECT_NE(started.error().message().find(c.expected), std::string::npos)
        << c.request.program << ": " << started.error().message();
  }
}

}  // namespace
}  // namespace larkspan::platform
