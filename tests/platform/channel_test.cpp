/*
 * Checks that the receiver of a bounded channel takes all waiting values in one call and can tell
 * values, a timeout and the end apart. Senders that may block run on threads of their own, while
 * the test's thread receives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <thread>

#include "platform/channel.hpp"

namespace larkspan::platform {
namespace {

using namespace std::chrono_literals;

TEST(Channel, ReceiveAllTakesEveryWaitingValueInOrderAndFreesBlockedSenders) {
  auto [sender, receiver] = make_channel<int>(2);
  ASSERT_TRUE(sender.send(1));
  ASSERT_TRUE(sender.send(2));
  // Two more senders wait on the full channel until the receiver makes room.
  auto third = std::async(std::launch::async, [s = sender] { return s.send(3); });
  auto fourth = std::async(std::launch::async, [s = sender] { return s.send(4); });
  // The timeout shows that the third send is still blocked, so its later success comes from the
  // room made below.
  EXPECT_EQ(third.wait_for(50ms), std::future_status::timeout);

  // One call empties both places, enough for both blocked senders. Which of them gets in first is
  // open, hence the sort further down.
  EXPECT_EQ(receiver.receive_all(), (std::deque<int>{1, 2}));
  ASSERT_EQ(third.wait_for(10s), std::future_status::ready);
  ASSERT_EQ(fourth.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(third.get());
  EXPECT_TRUE(fourth.get());
  std::deque<int> later = receiver.receive_all();
  std::sort(later.begin(), later.end());
  EXPECT_EQ(later, (std::deque<int>{3, 4}));
}

TEST(Channel, ReceiveAllWaitsForAValueAndIsEmptyOnceTheSendersAreGone) {
  auto [sender, receiver] = make_channel<int>(4);
  // Moved, not copied: a live sender left in the test would keep the channel open, and the last
  // receive_all would wait for good.
  auto late = std::async(std::launch::async, [s = std::move(sender)]() mutable {
    std::this_thread::sleep_for(20ms);
    s.send(7);
    s.release();
  });
  EXPECT_EQ(receiver.receive_all(), (std::deque<int>{7}));
  late.get();
  EXPECT_TRUE(receiver.receive_all().empty());
}

TEST(Channel, ReceiveAllForTellsATimeoutFromValuesAndFromTheEnd) {
  auto [sender, receiver] = make_channel<int>(4);
  auto [status, values] = receiver.receive_all_for(10ms);
  EXPECT_EQ(status, ReceiveStatus::Timeout);
  EXPECT_TRUE(values.empty());

  ASSERT_TRUE(sender.send(1));
  ASSERT_TRUE(sender.send(2));
  std::tie(status, values) = receiver.receive_all_for(10s);
  EXPECT_EQ(status, ReceiveStatus::Value);
  EXPECT_EQ(values, (std::deque<int>{1, 2}));

  sender.release();
  // If the release did not end the channel, this would wait out the limit and report Timeout.
  std::tie(status, values) = receiver.receive_all_for(10s);
  EXPECT_EQ(status, ReceiveStatus::Closed);
  EXPECT_TRUE(values.empty());
}

}  // namespace
}  // namespace larkspan::platform
