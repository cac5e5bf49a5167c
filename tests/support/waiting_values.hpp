#pragma once
// What a test's end of a channel holds: the commands a handler sent, the requests a loader was given.

#include <utility>
#include <vector>

#include "platform/channel.hpp"

namespace larkspan::testing {

// Every value waiting in the channel, oldest first; never waits.
template <class T>
std::vector<T> take_waiting(platform::Receiver<T>& receiver) {
  std::vector<T> values;
  for (;;) {
    auto [status, value] = receiver.try_receive();
    if (status != platform::ReceiveStatus::Value) return values;
    values.push_back(std::move(*value));
  }
}

}  // namespace larkspan::testing
