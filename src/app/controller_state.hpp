#pragma once
// The controller's state: what its thread holds between commands and what every command handler and
// task start works on.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/commands.hpp"
#include "app/desktop.hpp"
#include "app/events.hpp"
#include "app/refresh_thread.hpp"
#include "app/task_guard.hpp"
#include "index/index.hpp"
#include "launchers/launched_process.hpp"
#include "platform/process_starter.hpp"
#include "records/settings.hpp"
#include "scanner/stored_size_trust.hpp"

namespace larkspan::app {

// The controller's state, used by its thread alone.
struct Controller {
  index::Index index;  // opened in `turns`
  records::Settings settings;
  std::filesystem::path index_path;
  EventSender events;
  CommandSender commands;
  SharedFlag running;
  SharedFlag cancel;
  SharedFlag closing;
  std::shared_ptr<Desktop> desktop;
  platform::ProcessStarter* starter;
  std::chrono::milliseconds launch_wait;
  std::vector<std::filesystem::path> pending_paths;
  bool full_pending = false;
  std::optional<AnalysisTarget> pending_analysis;  // a directory just added, waiting for its refresh and analysis
  std::vector<launchers::LaunchedProcess> launched;
  // Shared by the controller's connection and each refresh's, so that a refresh lets the controller's
  // writes in between its transactions.
  std::shared_ptr<index::WriteTurns> turns;
  // Whether the user was told that a call found the index damaged (once while the program runs).
  bool damage_told = false;
  // Whether the stored sizes agree with one another, for the incremental refreshes; kept by the
  // refreshes and broken whenever changes may pass unreported.
  std::shared_ptr<scanner::StoredSizeTrust> size_trust = std::make_shared<scanner::StoredSizeTrust>();

  void send(Event event) const { send_event(events, std::move(event)); }
  bool task_running() const { return running->load(); }
  // The data directory: the parent of the index path, or nothing when it has none.
  std::optional<std::filesystem::path> data_dir() const;
};

}  // namespace larkspan::app
