// The signals that end a desktop session arrive as bytes on a pipe instead of ending the process,
// and the actions in force before are back once the watch goes.
#include <poll.h>
#include <signal.h>

#include <gtest/gtest.h>

#include "platform/session_signals.hpp"

namespace larkspan::platform {
namespace {

bool readable_within(int fd, int milliseconds) {
  pollfd watched{fd, POLLIN, 0};
  return ::poll(&watched, 1, milliseconds) == 1 && (watched.revents & POLLIN) != 0;
}

void (*current_handler(int signal_number))(int) {
  struct sigaction now {};
  ::sigaction(signal_number, nullptr, &now);
  return now.sa_handler;
}

TEST(SessionSignals, EachEndingSignalIsCaughtAndReadOnceInOrder) {
  auto installed = SessionSignals::install();
  ASSERT_TRUE(installed.ok()) << installed.error().chain();
  SessionSignals& caught = *installed.value();
  EXPECT_TRUE(caught.take().empty());
  EXPECT_FALSE(readable_within(caught.readable_fd(), 0));

  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    ASSERT_EQ(::raise(signal_number), 0);  // the process would end here without the handler
    ASSERT_TRUE(readable_within(caught.readable_fd(), 1000)) << signal_number;
    EXPECT_EQ(caught.take(), std::vector<int>{signal_number});
    EXPECT_FALSE(readable_within(caught.readable_fd(), 0)) << "read once";
  }
  ::raise(SIGHUP);
  ::raise(SIGTERM);
  EXPECT_EQ(caught.take(), (std::vector<int>{SIGHUP, SIGTERM}));
}

TEST(SessionSignals, OneAtATimeAndThePreviousActionsComeBack) {
  std::vector<void (*)(int)> before;
  for (int signal_number : SessionSignals::handled()) before.push_back(current_handler(signal_number));
  {
    auto first = SessionSignals::install();
    ASSERT_TRUE(first.ok());
    for (int signal_number : SessionSignals::handled()) EXPECT_NE(current_handler(signal_number), before.front());
    EXPECT_FALSE(SessionSignals::install().ok()) << "the handler has one pipe to write to";
  }
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(current_handler(SessionSignals::handled()[i]), before[i]);
  EXPECT_TRUE(SessionSignals::install().ok()) << "free again once the first has gone";
}

}  // namespace
}  // namespace larkspan::platform
