#pragma once
// The controller thread: the program's back end. It holds its own index connection and the live
// settings, handles one command at a time, starts at most one background task at a time and answers
// everything with events.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/commands.hpp"
#include "app/controller_state.hpp"
#include "app/desktop.hpp"
#include "app/events.hpp"
#include "app/task_guard.hpp"
#include "launchers/launched_process.hpp"
#include "platform/process_starter.hpp"

namespace larkspan::app {

// What the thread is given; it owns all of it.
struct ControllerStart {
  CommandSender commands;  // handed to each file-operation task for its result
  EventSender events;
  CommandReceiver receiver;
  std::filesystem::path index_path;  // "index.db" in the data directory
  SharedFlag cancel;
  SharedFlag closing;
  std::shared_ptr<Desktop> desktop;
  // Starts launchers and scripts; the system's starter unless a test gives another.
  platform::ProcessStarter* starter = &platform::system_process_starter();
  // How long a started launcher or script is left alone before it is looked at once.
  std::chrono::milliseconds launch_wait = launchers::kLaunchWait;
  // The list the window asks for first, read as soon as the index is open; none reads nothing ahead.
  std::optional<ItemQuery> opening_query;
};

// The body of the controller thread. Returns when the window closes and no task runs (or at once
// when the index or the settings cannot be opened). Never throws.
void controller_thread(ControllerStart start);

// Handles one command, refusals first. Its error is reported by report_failure.
Status dispatch_command(Controller& controller, Command command);

// The events of a failed command: the storage page's text for the analysis commands, the status
// line, and the operation dialog's text for the operation commands.
void report_failure(const Controller& controller, const Command& command, const Error& error);

// Whether two paths are the same place (equal comparison keys).
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace larkspan::app
