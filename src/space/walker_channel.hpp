#pragma once
// The channel from the walker threads to the run: many senders, one receiver; the receive loop
// ends when every sender is gone.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "records/error.hpp"
#include "space/space_tree.hpp"

namespace larkspan::space {

struct FileCount {
  uint64_t counter_after = 0;  // the shared counter right after this walker's addition
};
struct Subtree {
  SpaceTree tree;  // summed
};
struct SkippedRoot {
  Error error;         // why the walker's work directories could not be prepared
  uint64_t paths = 0;  // how many work directories it was given; none of them was walked
};
// A walker that ended on an unexpected failure; the run is abandoned once the others have ended.
struct WalkerFailed {
  Error error;
};

using WalkerMessage = std::variant<FileCount, Subtree, SkippedRoot, WalkerFailed>;

namespace detail {
struct WalkerQueue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<WalkerMessage> messages;
  uint64_t senders = 0;
  bool receiver_alive = true;
};
}  // namespace detail

class WalkerSender {
 public:
  WalkerSender(const WalkerSender& other);
  WalkerSender& operator=(const WalkerSender&) = delete;
  WalkerSender(WalkerSender&& other) noexcept = default;
  WalkerSender& operator=(WalkerSender&&) = delete;
  ~WalkerSender();

  // False when the receiver is gone (the message is dropped).
  bool send(WalkerMessage message) const;
  // Lets go of the channel early (as destruction does).
  void release();

 private:
  friend class WalkerReceiver;
  explicit WalkerSender(std::shared_ptr<detail::WalkerQueue> queue) : queue_(std::move(queue)) {}
  std::shared_ptr<detail::WalkerQueue> queue_;
};

class WalkerReceiver {
 public:
  WalkerReceiver();
  WalkerReceiver(const WalkerReceiver&) = delete;
  WalkerReceiver& operator=(const WalkerReceiver&) = delete;
  ~WalkerReceiver();

  WalkerSender make_sender();
  // The next message, or nothing once every sender is gone and the queue is drained.
  std::optional<WalkerMessage> receive();

 private:
  std::shared_ptr<detail::WalkerQueue> queue_;
};

}  // namespace larkspan::space
