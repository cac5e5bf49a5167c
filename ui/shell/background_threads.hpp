#pragma once
// The two long-lived threads beside the interface: the controller and the image loader. Closing lets
// the controller finish what was queued before the window closed, then waits a bounded time for both.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "app/controller.hpp"
#include "app/image_loader.hpp"

namespace larkspan::ui::shell {

inline constexpr auto kShutdownWait = std::chrono::seconds(5);

class BackgroundThreads {
 public:
  BackgroundThreads();
  ~BackgroundThreads();  // finishes with the bounded wait when finish() was not called
  BackgroundThreads(const BackgroundThreads&) = delete;
  BackgroundThreads& operator=(const BackgroundThreads&) = delete;

  void start_controller(app::ControllerStart start);
  void start_image_loader(platform::Receiver<app::ImageRequest> requests, app::EventSender events);

  // False once the controller thread has returned (or was never started).
  bool controller_running() const;

  // Waits up to `wait` for both threads to end and joins them; a thread still running after that is
  // left to end with the process. True when both ended.
  bool finish(std::chrono::milliseconds wait);

 private:
  struct Done {
    std::mutex mutex;
    std::condition_variable ended;
    bool controller = true;
    bool image_loader = true;
  };
  std::shared_ptr<Done> done_ = std::make_shared<Done>();
  std::thread controller_;
  std::thread image_loader_;
};

}  // namespace larkspan::ui::shell
