#pragma once
// A controller thread driven headless through its two channels, with a scripted desktop.

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.hpp"
#include "app/controller.hpp"
#include "app/desktop.hpp"
#include "app/events.hpp"
#include "records/settings.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::app::test {

class ScriptedDesktop : public Desktop {
 public:
  void answer_folder(std::optional<std::filesystem::path> path);
  void answer_file(std::optional<std::filesystem::path> path);
  std::vector<std::string> folder_titles() const;
  std::vector<FileChoice> file_choices() const;
  std::vector<std::string> clipboard() const;
  std::vector<std::filesystem::path> revealed() const;

  std::optional<std::filesystem::path> choose_file(const FileChoice& choice) override;
  std::optional<std::filesystem::path> choose_folder(const std::string& title) override;
  Status copy_text(const std::string& text) override;
  Status reveal(const std::filesystem::path& path) override;

 private:
  mutable std::mutex mutex_;
  std::deque<std::optional<std::filesystem::path>> folders_;
  std::deque<std::optional<std::filesystem::path>> files_;
  std::vector<std::string> folder_titles_;
  std::vector<FileChoice> file_choices_;
  std::vector<std::string> clipboard_;
  std::vector<std::filesystem::path> revealed_;
};

class ControllerHarness {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kWait{60};

  struct Options {
    // The stored watch switch the controller starts with.
    bool watching = true;
    // Sources stored before the controller starts.
    std::vector<records::Source> sources;
    // Where the data directory is; a folder of the harness's own when absent. It must outlive the
    // harness.
    std::optional<std::filesystem::path> data_dir;
    // A list query of every item already waiting when the controller starts, as the window's first
    // can be.
    bool list_waiting = false;
    // The list the controller reads at start, before the window asks for it, as the program's does.
    std::optional<ItemQuery> opening_query;
  };

  ControllerHarness() : ControllerHarness(Options{}) {}
  explicit ControllerHarness(Options options);
  ~ControllerHarness();

  const std::filesystem::path& data_dir() const { return data_dir_; }
  std::filesystem::path index_path() const { return data_dir_ / "index.db"; }
  ScriptedDesktop& desktop() { return *desktop_; }
  SharedFlag cancel() const { return cancel_; }
  SharedFlag closing() const { return closing_; }

  void send(Command command) { (void)commands_->send(std::move(command)); }

  // Later waits look only at the events that arrive after this point.
  void mark() { mark_ = log_.size(); }

  // The first event of type T since the mark that satisfies `match`, waiting for it as needed.
  // Null when none came in time.
  template <class T>
  const T* wait_for(std::function<bool(const T&)> match = {}, std::chrono::milliseconds timeout = kWait) {
    size_t seen = mark_;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      for (; seen < log_.size(); ++seen) {
        if (const T* found = std::get_if<T>(&log_[seen])) {
          if (!match || match(*found)) return found;
        }
      }
      const auto now = Clock::now();
      if (now >= deadline) return nullptr;
      auto [status, event] = events_->receive_for(deadline - now);
      if (status != platform::ReceiveStatus::Value) return nullptr;
      log_.push_back(std::move(*event));
    }
  }

  const event::Status* wait_status(const std::string& text) {
    return wait_for<event::Status>([&](const event::Status& s) { return s.text == text; });
  }
  // Waits for the end of the running task.
  bool wait_idle() {
    return wait_for<event::TaskRunning>([](const event::TaskRunning& t) { return !t.running; }) != nullptr;
  }
  // Every event since the mark (after draining what has already arrived).
  std::vector<const Event*> since_mark();

  // Stops the controller: closing set and the thread joined.
  void stop();

 private:
  testing::TempDir dir_;
  std::filesystem::path data_dir_;
  std::shared_ptr<ScriptedDesktop> desktop_ = std::make_shared<ScriptedDesktop>();
  SharedFlag cancel_ = std::make_shared<std::atomic<bool>>(false);
  SharedFlag closing_ = std::make_shared<std::atomic<bool>>(false);
  std::optional<CommandSender> commands_;
  std::optional<EventReceiver> events_;
  std::deque<Event> log_;
  size_t mark_ = 0;
  std::thread thread_;
};

}  // namespace larkspan::app::test
