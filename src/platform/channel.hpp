#pragma once
// A multi-producer, single-consumer channel between threads, unbounded or bounded.
//
// Senders are copyable; the channel closes for the receiver once every sender is gone and the
// queue is drained, and for senders once the receiver is gone (a send then fails and the value is
// dropped). A bounded channel makes `send` wait while it is full; `try_send` never waits.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace larkspan::platform {

namespace detail {

template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable readable;  // a value arrived or the last sender left
  std::condition_variable writable;  // room freed or the receiver left
  std::deque<T> queue;
  std::size_t capacity = 0;  // 0 = unbounded
  std::size_t senders = 0;
  bool receiver_alive = true;
  // Called, outside the lock, when a value lands in an empty queue: a receiver that does not wait
  // in receive() learns that there is something to take.
  std::shared_ptr<const std::function<void()>> on_arrival;

  bool full() const { return capacity != 0 && queue.size() >= capacity; }
};

}  // namespace detail

enum class TrySendError { Full, Closed };
enum class ReceiveStatus { Value, Timeout, Closed };

template <class T>
class Receiver;

template <class T>
class Sender {
 public:
  Sender(const Sender& other) : state_(other.state_) { attach(); }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { release(); }

  // Puts the value in, waiting while a bounded channel is full. False when the receiver is gone.
  bool send(T value) const {
    if (!state_) return false;
    std::unique_lock lock(state_->mutex);
    state_->writable.wait(lock, [&] { return !state_->receiver_alive || !state_->full(); });
    if (!state_->receiver_alive) return false;
    put(lock, std::move(value));
    return true;
  }

  // Puts the value in without waiting; on failure the value is dropped.
  std::optional<TrySendError> try_send(T value) const {
    if (!state_) return TrySendError::Closed;
    std::unique_lock lock(state_->mutex);
    if (!state_->receiver_alive) return TrySendError::Closed;
    if (state_->full()) return TrySendError::Full;
    put(lock, std::move(value));
    return std::nullopt;
  }

  // Lets go of the channel before destruction.
  void release() {
    if (!state_) return;
    std::shared_ptr<detail::ChannelState<T>> state = std::move(state_);
    bool last = false;
    {
      std::lock_guard lock(state->mutex);
      last = --state->senders == 0;
    }
    if (last) state->readable.notify_all();
  }

 private:
  friend class Receiver<T>;
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t capacity);
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) { attach(); }
  void put(std::unique_lock<std::mutex>& lock, T value) const {
    std::shared_ptr<const std::function<void()>> arrived;
    if (state_->queue.empty()) arrived = state_->on_arrival;
    state_->queue.push_back(std::move(value));
    lock.unlock();
    state_->readable.notify_one();
    if (arrived) (*arrived)();
  }
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver(Receiver&& other) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    close();
    state_ = std::move(other.state_);
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // The next value, waiting as long as it takes; nothing once every sender is gone and the queue is empty.
  std::optional<T> receive() {
    std::unique_lock lock(state_->mutex);
    state_->readable.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return take(lock);
  }

  // Every value waiting, at least one, in order; waits as receive does. Empty once every sender is
  // gone and the queue is drained. Senders waiting on a full channel are woken once for the lot.
  std::deque<T> receive_all() {
    std::unique_lock lock(state_->mutex);
    state_->readable.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    std::deque<T> values;
    values.swap(state_->queue);
    lock.unlock();
    if (!values.empty()) state_->writable.notify_all();
    return values;
  }

  // Every value waiting, as `receive_all` takes them, but waiting at most `timeout` for the first.
  template <class Rep, class Period>
  std::pair<ReceiveStatus, std::deque<T>> receive_all_for(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(state_->mutex);
    const bool ready = state_->readable.wait_for(lock, timeout,
                                                 [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (!ready) return {ReceiveStatus::Timeout, {}};
    std::deque<T> values;
    values.swap(state_->queue);
    lock.unlock();
    if (values.empty()) return {ReceiveStatus::Closed, {}};
    state_->writable.notify_all();
    return {ReceiveStatus::Value, std::move(values)};
  }

  // The next value, waiting at most `timeout`.
  template <class Rep, class Period>
  std::pair<ReceiveStatus, std::optional<T>> receive_for(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(state_->mutex);
    const bool ready = state_->readable.wait_for(lock, timeout,
                                                 [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (!ready) return {ReceiveStatus::Timeout, std::nullopt};
    std::optional<T> value = take(lock);
    if (!value) return {ReceiveStatus::Closed, std::nullopt};
    return {ReceiveStatus::Value, std::move(value)};
  }

  // The next value if one is waiting; never waits.
  std::pair<ReceiveStatus, std::optional<T>> try_receive() {
    std::unique_lock lock(state_->mutex);
    if (state_->queue.empty()) {
      return {state_->senders == 0 ? ReceiveStatus::Closed : ReceiveStatus::Timeout, std::nullopt};
    }
    return {ReceiveStatus::Value, take(lock)};
  }

  // Whether a value waits to be taken; never waits itself.
  bool has_waiting() const {
    std::lock_guard lock(state_->mutex);
    return !state_->queue.empty();
  }

  // A new sending end of this channel.
  Sender<T> make_sender() const { return Sender<T>(state_); }

  // `arrived` runs on the sending thread each time a value lands in an empty queue, and once now when
  // values are waiting already; none stops it. A receiver that only takes without waiting sleeps
  // until it runs.
  void on_arrival(std::function<void()> arrived) {
    std::unique_lock lock(state_->mutex);
    state_->on_arrival = arrived ? std::make_shared<const std::function<void()>>(std::move(arrived)) : nullptr;
    std::shared_ptr<const std::function<void()>> now = state_->queue.empty() ? nullptr : state_->on_arrival;
    lock.unlock();
    if (now) (*now)();
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t capacity);
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  std::optional<T> take(std::unique_lock<std::mutex>& lock) {
    if (state_->queue.empty()) return std::nullopt;
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    lock.unlock();
    state_->writable.notify_one();
    return value;
  }

  // Values still queued are dropped with the receiver; waiting senders wake up and fail.
  void close() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->queue);
    }
    state_->writable.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

// A new channel; capacity 0 means unbounded.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity = 0) {
  auto state = std::make_shared<detail::ChannelState<T>>();
  state->capacity = capacity;
  Receiver<T> receiver(state);
  Sender<T> sender(std::move(state));
  return {std::move(sender), std::move(receiver)};
}

}  // namespace larkspan::platform
