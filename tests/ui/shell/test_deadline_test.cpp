// A window test that never ends fails with its name once its deadline has passed, instead of hanging
// until the whole program is killed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace larkspan::testing {
namespace {

// Runs only inside the child below: waits in the event loop far past its one-second deadline.
TEST(TestDeadline, ProbeWaitsPastItsDeadline) {
  // Only the test below sets this variable, so an ordinary run of the suite skips here instead of
  // spending 30 seconds in the wait.
  if (std::getenv("LARKSPAN_DEADLINE_PROBE") == nullptr) GTEST_SKIP() << "only as the child of the test below";
  QTest::qWait(30000);
}

TEST(TestDeadline, ATestPastItsDeadlineFailsWithItsNameInsteadOfHanging) {
  TempDir temp;
  const std::string output = (temp.path() / "output").string();
  std::string program(4096, '\0');
  // readlink writes no terminating zero and returns the number of bytes it stored, so the buffer
  // is cut to that length before it serves as a path.
  const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size());
  ASSERT_GT(length, 0);
  program.resize(static_cast<std::size_t>(length));
  std::vector<std::string> args = {program, "--gtest_filter=TestDeadline.ProbeWaitsPastItsDeadline"};
  std::vector<char*> argv;
  // The pointers lead into the strings themselves, so they are taken only once the vector is full:
  // a later growth could move the strings and leave the pointers dangling. The environment below
  // follows the same order.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  environment.emplace_back("LARKSPAN_DEADLINE_PROBE=1");
  environment.emplace_back("LARKSPAN_TEST_DEADLINE=1");
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Descriptor 1 already leads to the file when it is copied to 2, so both output streams land in
  // the one file searched at the end.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = -1;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  int status = 0;
  pid_t ended = 0;
  // With WNOHANG, waitpid gives 0 while the child still runs. The 25-second limit lies below the
  // probe's 30-second wait, so a child whose deadline has no effect is caught here before it ends
  // by itself.
  while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(25)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The child is killed and reaped before the failure is reported, because FAIL returns from the
  // test at once and would leave the process behind.
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the child hung past its deadline";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(read_file(output).find("TestDeadline.ProbeWaitsPastItsDeadline: still running after 1 s"), std::string::npos)
      << read_file(output);
}

}  // namespace
}  // namespace larkspan::testing
