#pragma once
// A flag that any thread raises to wake a thread sleeping in a poll of the flag's descriptor (an
// event loop's socket notifier). Raising never waits and may be done any number of times before the
// sleeper wakes; the sleeper lowers the flag once it is awake.

#include <memory>

#include "platform/unique_fd.hpp"
#include "records/error.hpp"

namespace larkspan::platform {

class Wakeup {
 public:
  static Result<std::shared_ptr<Wakeup>> make();

  // Readable while the flag is raised.
  int readable_fd() const { return fd_.get(); }
  void raise() const;
  void lower() const;

 private:
  struct Key {
    explicit Key() = default;
  };

 public:
  Wakeup(Key, UniqueFd fd) : fd_(std::move(fd)) {}

 private:
  UniqueFd fd_;
};

}  // namespace larkspan::platform
