/*
 * Runs the real controller thread against a scripted desktop and collects its events for tests.
 * Dialog answers are queued ahead and used up in order, while the desktop calls are recorded under
 * one mutex because the test and the controller use them from different threads. The constructor
 * prepares settings and channels before starting the thread, and stop raises both flags and joins
 * it.
 */
#include <gtest/gtest.h>

#include "app/controller_harness.hpp"
#include "index/index.hpp"
#include "index/settings_row.hpp"

namespace larkspan::app::test {

void ScriptedDesktop::answer_folder(std::optional<std::filesystem::path> path) {
  std::lock_guard lock(mutex_);
  folders_.push_back(std::move(path));
}
void ScriptedDesktop::answer_file(std::optional<std::filesystem::path> path) {
  std::lock_guard lock(mutex_);
  files_.push_back(std::move(path));
}
std::vector<std::string> ScriptedDesktop::folder_titles() const {
  std::lock_guard lock(mutex_);
  return folder_titles_;
}
std::vector<FileChoice> ScriptedDesktop::file_choices() const {
  std::lock_guard lock(mutex_);
  return file_choices_;
}
std::vector<std::string> ScriptedDesktop::clipboard() const {
  std::lock_guard lock(mutex_);
  return clipboard_;
}
std::vector<std::filesystem::path> ScriptedDesktop::revealed() const {
  std::lock_guard lock(mutex_);
  return revealed_;
}

// The request is recorded even when no answer is queued. An empty queue and a queued empty answer
// look the same to the caller, as a dialog without a choice.
std::optional<std::filesystem::path> ScriptedDesktop::choose_file(const FileChoice& choice) {
  std::lock_guard lock(mutex_);
  file_choices_.push_back(choice);
  if (files_.empty()) return std::nullopt;
  auto answer = std::move(files_.front());
  files_.pop_front();
  return answer;
}
std::optional<std::filesystem::path> ScriptedDesktop::choose_folder(const std::string& title) {
  std::lock_guard lock(mutex_);
  folder_titles_.push_back(title);
  if (folders_.empty()) return std::nullopt;
  auto answer = std::move(folders_.front());
  folders_.pop_front();
  return answer;
}
Status ScriptedDesktop::copy_text(const std::string& text) {
  std::lock_guard lock(mutex_);
  // Empty text stands in for a clipboard failure, letting a test provoke the error path; nothing
  // is recorded then.
  if (text.empty()) return Error("剪贴板被占用");
  clipboard_.push_back(text);
  return {};
}
Status ScriptedDesktop::reveal(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  // A missing path is an error and is left out of the record, so revealed() lists successful calls
  // only.
  if (!std::filesystem::exists(path)) return Error("路径不可访问：" + path.string());
  revealed_.push_back(path);
  return {};
}

ControllerHarness::ControllerHarness(Options options)
    : data_dir_(options.data_dir ? *options.data_dir : dir_.mkdir("data")) {
  std::filesystem::create_directories(data_dir_);
  // With watching on and no sources nothing is written here. Otherwise the settings must be saved
  // before the thread starts, and the index handle goes out of scope before the controller is
  // given the same path.
  if (!options.watching || !options.sources.empty()) {
    auto index = index::open(index_path());
    EXPECT_TRUE(index.ok());
    if (index.ok()) {
      records::Settings settings;
      settings.watch_enabled = options.watching;
      settings.sources = options.sources;
      EXPECT_TRUE(index::save_settings(index.value(), settings).ok());
    }
  }
  auto [command_sender, command_receiver] = platform::make_channel<Command>();
  auto [event_sender, event_receiver] = platform::make_channel<Event>();
  // The sender is copied, since the harness and the controller each need one for the same channel.
  commands_.emplace(command_sender);
  events_.emplace(std::move(event_receiver));
  // Sent before the thread exists, so the command is already waiting when the controller first
  // looks at its channel.
  if (options.list_waiting) send(command::ReloadItems{1, ItemQuery{}});
  ControllerStart start{.commands = command_sender,
                        .events = std::move(event_sender),
                        .receiver = std::move(command_receiver),
                        .index_path = index_path(),
                        .cancel = cancel_,
                        .closing = closing_,
                        .desktop = desktop_,
                        .opening_query = std::move(options.opening_query)};
  thread_ = std::thread(controller_thread, std::move(start));
}

ControllerHarness::~ControllerHarness() { stop(); }

void ControllerHarness::stop() {
  // Makes a second call harmless, as when a test stops the harness itself and the destructor
  // follows.
  if (!thread_.joinable()) return;
  closing_->store(true);
  cancel_->store(true);
  // Joining comes after the flags, since a controller that was never told to close could keep this
  // waiting forever.
  thread_.join();
}

// Moves everything received so far into the log without waiting, then returns pointers into that
// log from the mark on. With ten events logged and the mark at seven, the last three are returned.
std::vector<const Event*> ControllerHarness::since_mark() {
  for (;;) {
    auto [status, event] = events_->try_receive();
    if (status != platform::ReceiveStatus::Value) break;
    log_.push_back(std::move(*event));
  }
  std::vector<const Event*> out;
  for (size_t i = mark_; i < log_.size(); ++i) out.push_back(&log_[i]);
  return out;
}

}  // namespace larkspan::app::test
