/*
 * Runs the controller and the image loader on a thread each and waits for both with a deadline.
 * The owner and the two threads share one mutex-guarded Done record: a start clears the thread's
 * flag, and the thread's last step sets it and wakes finish(). Because each thread holds the
 * record itself, it can still report after this object is gone.
 */
#include "shell/background_threads.hpp"

namespace larkspan::ui::shell {

BackgroundThreads::BackgroundThreads() = default;

BackgroundThreads::~BackgroundThreads() {
  (void)finish(std::chrono::duration_cast<std::chrono::milliseconds>(kShutdownWait));
}

void BackgroundThreads::start_controller(app::ControllerStart start) {
  {
    // Cleared before the thread exists: cleared later, it could overwrite the true of a thread
    // that ended quickly, and finish() would wait out its whole time.
    std::lock_guard lock(done_->mutex);
    done_->controller = false;
  }
  controller_ = std::thread([done = done_, start = std::move(start)]() mutable {
    app::controller_thread(std::move(start));  // never throws
    std::lock_guard lock(done->mutex);
    done->controller = true;
    done->ended.notify_all();
  });
}

void BackgroundThreads::start_image_loader(platform::Receiver<app::ImageRequest> requests, app::EventSender events) {
  {
    std::lock_guard lock(done_->mutex);
    done_->image_loader = false;
  }
  image_loader_ = std::thread([done = done_, requests = std::move(requests), events = std::move(events)]() mutable {
    try {
      app::image_loader_thread(std::move(requests), [&events](app::ImageLoaded loaded) {
        std::optional<app::ImageData> image;
        if (loaded.image) image = app::image_data(std::move(*loaded.image));
        return events.send(
            app::event::ImageLoaded{std::move(loaded.item_id), std::move(loaded.icon_key), std::move(image)});
      });
    } catch (...) {
      // Nothing leaves the thread; without the loader the rows simply show no icons.
    }
    std::lock_guard lock(done->mutex);
    done->image_loader = true;
    done->ended.notify_all();
  });
}

bool BackgroundThreads::controller_running() const {
  std::lock_guard lock(done_->mutex);
  return !done_->controller;
}

bool BackgroundThreads::finish(std::chrono::milliseconds wait) {
  bool ended = false;
  {
    std::unique_lock lock(done_->mutex);
    // The flags begin as true, so a thread that was never started does not hold this up. Once both
    // are true, the joins below have next to nothing left to wait for.
    ended = done_->ended.wait_for(lock, wait, [this] { return done_->controller && done_->image_loader; });
  }
  for (std::thread* thread : {&controller_, &image_loader_}) {
    if (!thread->joinable()) continue;
    if (ended) {
      thread->join();
    } else {
      thread->detach();  // it holds its own share of the state
    }
  }
  return ended;
}

}  // namespace larkspan::ui::shell
