/*
 * Passes messages through a mutex-guarded queue and finds its end by counting senders: making or
 * copying one raises the count, releasing one lowers it. Both ends share ownership of the queue,
 * so a sender that outlives the receiver still has a valid mutex to lock.
 */
#include "space/walker_channel.hpp"

namespace larkspan::space {

WalkerSender::WalkerSender(const WalkerSender& other) : queue_(other.queue_) {
  if (queue_) {
    std::lock_guard lock(queue_->mutex);
    queue_->senders += 1;
  }
}

WalkerSender::~WalkerSender() { release(); }

void WalkerSender::release() {
  // A moved-from or already released sender holds no queue, so each counted sender is subtracted
  // once.
  if (!queue_) return;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->senders -= 1;
  }
  // Without this wake-up a receiver waiting on an empty queue would not notice that the last
  // sender left.
  queue_->ready.notify_all();
  queue_.reset();
}

bool WalkerSender::send(WalkerMessage message) const {
  if (!queue_) return false;
  {
    std::lock_guard lock(queue_->mutex);
    if (!queue_->receiver_alive) return false;
    queue_->messages.push_back(std::move(message));
  }
  queue_->ready.notify_one();
  return true;
}

WalkerReceiver::WalkerReceiver() : queue_(std::make_shared<detail::WalkerQueue>()) {}

WalkerReceiver::~WalkerReceiver() {
  std::lock_guard lock(queue_->mutex);
  queue_->receiver_alive = false;
  queue_->messages.clear();
}

WalkerSender WalkerReceiver::make_sender() {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->senders += 1;
  }
  // The private constructor does not count, which is why the count was raised above.
  return WalkerSender(queue_);
}

std::optional<WalkerMessage> WalkerReceiver::receive() {
  std::unique_lock lock(queue_->mutex);
  queue_->ready.wait(lock, [&] { return !queue_->messages.empty() || queue_->senders == 0; });
  // Messages queued before the last sender left are still delivered; only an empty queue ends the
  // loop.
  if (queue_->messages.empty()) return std::nullopt;
  WalkerMessage message = std::move(queue_->messages.front());
  queue_->messages.pop_front();
  return message;
}

}  // namespace larkspan::space
