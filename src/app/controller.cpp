#include "app/controller.hpp"

#include <exception>
#include <string>
#include <thread>
#include <type_traits>

#include "app/controller_handlers.hpp"
#include "app/controller_watch.hpp"
#include "app/opening_list.hpp"
#include "app/settings_aside.hpp"
#include "app/task_jobs.hpp"
#include "i18n/i18n.hpp"
#include "index/index_check.hpp"
#include "index/settings_row.hpp"
#include "operations/journal.hpp"
#include "paths/paths.hpp"
#include "platform/allocator_tuning.hpp"
#include "platform/resource_limits.hpp"

namespace larkspan::app {

namespace {

constexpr std::chrono::milliseconds kCommandWait{200};

// The commands refused while the window closes.
bool starts_new_task(const Command& command) {
  return std::holds_alternative<command::Refresh>(command) || std::holds_alternative<command::RefreshChanged>(command) ||
         std::holds_alternative<command::RefreshAndAnalyze>(command) ||
         std::holds_alternative<command::PreviewOperation>(command) ||
         std::holds_alternative<command::ExecuteOperation>(command);
}

// The commands refused while a task runs.
bool changes_launch_setup(const Command& command) {
  return std::holds_alternative<command::SaveLauncher>(command) ||
         std::holds_alternative<command::RemoveLauncher>(command) ||
         std::holds_alternative<command::SaveBinding>(command) ||
         std::holds_alternative<command::ClearBinding>(command) ||
         std::holds_alternative<command::SetDefaultLauncher>(command);
}

// Closes the handles of launched programs that have ended (or whose state cannot be read).
void forget_ended_launches(Controller& c) {
  std::vector<launchers::LaunchedProcess> still_running;
  for (launchers::LaunchedProcess& process : c.launched) {
    auto state = process.try_wait();
    if (state.ok() && !state.value().has_value()) still_running.push_back(std::move(process));
  }
  c.launched = std::move(still_running);
}

std::optional<Command> idle_command(Controller& c) {
  if (c.closing->load() || c.task_running()) return std::nullopt;
  if (c.pending_analysis) {
    AnalysisTarget target = std::move(*c.pending_analysis);
    c.pending_analysis.reset();
    return Command{command::RefreshAndAnalyze{target.request, std::move(target.directory)}};
  }
  if (c.full_pending) {
    c.full_pending = false;
    c.pending_paths.clear();
    return Command{command::Refresh{}};
  }
  if (!c.pending_paths.empty()) {
    command::RefreshChanged changed{std::move(c.pending_paths)};
    c.pending_paths.clear();
    return Command{std::move(changed)};
  }
  return std::nullopt;
}

// Once a call on the index (the controller's, a refresh's or another task's) has found it damaged, the
// user is told, once: the next start checks it in full.
void tell_index_damage(Controller& c) {
  if (c.damage_told || !index::damage_marked(c.index_path)) return;
  c.damage_told = true;
  const std::string notice = index::damage_seen_notice();
  c.send(event::Issue{notice});
  c.send(event::Status{notice});
}

void run_loop(Controller& c, CommandReceiver& receiver, WatchService& watch, std::optional<OpeningList> opening) {
  // The window's first list query, sent as soon as the settings reach it, is answered before the
  // watcher's first registration, which walks every registered folder: until then (or until a wait
  // has passed with no command) the loop only takes commands.
  bool first_list_answered = false;
  bool task_seen = false;    // a task ran since memory was last given back
  bool release_due = false;  // memory is to be given back at the next quiet wait
  for (;;) {
    tell_index_damage(c);
    std::optional<Command> command;
    if (!first_list_answered && !c.closing->load()) {
      // nothing to service yet
    } else if (c.closing->load() && !c.task_running()) {
      // The window has closed: what it queued before (a save, say) is still carried out; new tasks
      // are refused. The loop ends once nothing is left.
      auto [status, value] = receiver.try_receive();
      if (status != platform::ReceiveStatus::Value) return;
      command = std::move(value);
    } else {
      watch.service(c);
      command = idle_command(c);
    }
    if (!command) {
      auto [status, value] = receiver.receive_for(kCommandWait);
      if (status == platform::ReceiveStatus::Timeout) {
        first_list_answered = true;
        if (release_due) {
          release_due = false;
          platform::release_free_memory();
        }
        // An ended launcher stays a zombie until it is reaped: do not leave that to the next command.
        forget_ended_launches(c);
        continue;
      }
      if (status == platform::ReceiveStatus::Closed) return;
      command = std::move(value);
    }
    forget_ended_launches(c);
    const bool list_query = std::holds_alternative<command::ReloadItems>(*command);
    if (list_query) first_list_answered = true;
    task_seen = task_seen || c.task_running();
    if (std::optional<event::ItemList> ready = take_opening_list(opening, c.index, *command)) {
      c.send(std::move(*ready));
    } else {
      // The command stays alive until the failure is reported, so that its request numbers can be
      // read; a handler that must end a task before reporting drops the guard itself.
      Status outcome = dispatch_command(c, std::move(*command));
      (void)outcome;
    }
    if (!list_query || c.task_running()) {
      task_seen = task_seen || c.task_running();
    } else if (task_seen) {
      // The list that follows a task's end has been answered; once the window has taken it in and
      // dropped the one before, the next quiet wait gives back what the task and the lists freed:
      // once per task, not once per list.
      task_seen = false;
      release_due = true;
    }
  }
}

}  // namespace

std::optional<std::filesystem::path> Controller::data_dir() const {
  std::filesystem::path parent = index_path.parent_path();
  if (parent.empty()) return std::nullopt;
  return parent;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return paths::compare_key(a) == paths::compare_key(b);
}

void report_failure(const Controller& c, const Command& command, const Error& error) {
  const std::string chain = error.chain();
  if (const auto* analyze = std::get_if<command::AnalyzeSpace>(&command)) {
    c.send(event::SpaceStatus{"空间分析失败：" + chain, analyze->request});
  } else if (const auto* auto_analyze = std::get_if<command::RefreshAndAnalyze>(&command)) {
    c.send(event::SpaceStatus{"空间分析失败：" + chain, auto_analyze->request});
  }
  // A failed settings save has its own notice, which stays until dismissed: the status line does
  // not say it a second time.
  if (!is_failed_settings_save(error)) c.send(event::Status{"操作失败：" + chain});
  if (std::holds_alternative<command::PreviewOperation>(command) ||
      std::holds_alternative<command::ExecuteOperation>(command) ||
      std::holds_alternative<command::OperationFinished>(command) ||
      std::holds_alternative<command::OperationFailed>(command)) {
    c.send(event::OperationMessage{"操作失败：" + chain});
  }
}

Status dispatch_command(Controller& c, Command command) {
  Status outcome;
  try {
    if (c.closing->load() && starts_new_task(command)) {
      outcome = Error("窗口正在关闭，未开始新的任务");
    } else if (c.task_running() && changes_launch_setup(command)) {
      outcome = Error("请等待或取消任务后再修改启动器或实例配置");
    } else {
      outcome = std::visit([&](auto& cmd) { return handle(c, cmd); }, command);
    }
  } catch (...) {
    // Reported like any failed command: "操作失败：" and the exception's text.
    outcome = Error(exception_text());
  }
  if (!outcome.ok()) {
    try {
      report_failure(c, command, outcome.error());
    } catch (...) {
      // Only an allocation can fail here; the controller goes on with the next command.
    }
  }
  return outcome;
}

void controller_thread(ControllerStart start) {
  EventSender events = start.events;
  SharedFlag cancel = start.cancel;
  try {
    // Refreshes, analyses and the watcher's registrations hold many directory handles at once. A
    // limit that cannot be raised leaves the walks working with the one in force.
    (void)platform::raise_open_file_limit();
    auto turns = std::make_shared<index::WriteTurns>();
    auto opened = index::open(start.index_path, index::OpenOptions{nullptr, turns});
    if (!opened.ok()) {
      send_event(events, event::Status{"索引服务失败：" + opened.error().chain()});
      return;
    }
    auto settings = index::load_start_settings(opened.value());
    if (!settings.ok()) {
      send_event(events, event::Status{"索引服务失败：" + settings.error().chain()});
      return;
    }
    std::vector<std::string> notices;
    if (settings->unreadable) {
      // The row stays as it is until the first save; its bytes are kept aside before that can happen.
      const std::filesystem::path data_dir = start.index_path.parent_path();
      notices.push_back(unreadable_settings_notice(keep_unreadable_settings(data_dir, settings->stored)));
    }
    Controller c{std::move(opened).value(),
                 std::move(settings->settings),
                 start.index_path,
                 std::move(start.events),
                 std::move(start.commands),
                 std::make_shared<std::atomic<bool>>(false),
                 start.cancel,
                 start.closing,
                 std::move(start.desktop),
                 start.starter,
                 start.launch_wait,
                 {},
                 false,
                 std::nullopt,
                 {},
                 std::move(turns)};
    i18n::preload();
    c.send(event::SettingsChanged{c.settings});
    for (const std::string& notice : notices) {
      c.send(event::Issue{notice});
      c.send(event::Status{notice, event::StatusKind::Notice});
    }
    tidy_trashes(c);
    if (auto context = operation_context(c); context) operations::tidy_journal_drafts(context->journal_dir);
    WatchService watch = WatchService::start(c);
    std::optional<OpeningList> opening;
    if (start.opening_query) opening = read_opening_list(c, *start.opening_query);
    run_loop(c, start.receiver, watch, std::move(opening));
    c.cancel->store(true);
    c.send(event::TaskRunning{false});
  } catch (...) {
    // Nothing may leave the thread. Tell the interface that nothing runs any more, and stop whatever does.
    cancel->store(true);
    try {
      send_event(events, event::TaskRunning{false});
    } catch (...) {
    }
  }
}

}  // namespace larkspan::app
