/*
 * Checks how run_command turns the end of a real program into a result. An exit gives its status
 * and a signal gives 128 plus its number, so TERM gives 143, while a program that cannot be
 * started gives an error.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "platform/command_runner.hpp"

namespace larkspan::platform {
namespace {

using std::chrono::milliseconds;

TEST(CommandRunner, ReportsExitStatusSignalsAndStartFailures) {
  struct Case {
    std::vector<std::string> argv;
    int status;
  };
  const Case cases[] = {
      {{"true"}, 0},
      {{"false"}, 1},
      {{"sh", "-c", "exit 3"}, 3},
      {{"sh", "-c", "kill -TERM $$"}, 128 + 15},
      // Arguments reach the program as they are, with no shell in between.
      {{"test", "a b;c", "=", "a b;c"}, 0},
  };
  for (const Case& c : cases) {
    Result<int> status = run_command(c.argv, milliseconds(10000));
    ASSERT_TRUE(status.ok()) << c.argv[0] << ": " << status.error().message();
    EXPECT_EQ(*status, c.status) << c.argv.back();
  }

  Result<int> missing = run_command({"larkspan-no-such-program"}, milliseconds(1000));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "No such file or directory (os error 2)");
  // An empty vector names no program and has to come back as an error.
  EXPECT_FALSE(run_command({}, milliseconds(1000)).ok());
}

TEST(CommandRunner, StopsWaitingAfterTheLimit) {
  const auto start = std::chrono::steady_clock::now();
  Result<int> status = run_command({"sleep", "5"}, milliseconds(100));
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(status.ok());
  // Running past the limit counts as success with status 0, not as an error.
  EXPECT_EQ(*status, 0);
  // Three seconds leave a slow host room above the 100 ms limit, yet stay below the five the
  // program sleeps.
  EXPECT_LT(waited, std::chrono::seconds(3));
}

}  // namespace
}  // namespace larkspan::platform
