/*
 * Turns each event the pump receives into changes of the window and the interface state.
 * apply_event is the way in: it picks one step by the event's type, either one defined here or one
 * belonging to another page. The steps share the state through the context. Those here that make
 * the list outdated set query_due and leave the sending to the pump's tick, except for the first
 * settings, which query at once.
 */
#include "shell/frame_events.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "paths/paths.hpp"
#include "shell/content_events.hpp"
#include "shell/item_query.hpp"
#include "shell/launcher_events.hpp"
#include "shell/operation_events.hpp"
#include "shell/settings_view.hpp"
#include "shell/space_events.hpp"
#include "shell/status_line.hpp"

namespace larkspan::ui::shell {

namespace {

// Merges several lambdas into one callable: it inherits from each of them, and the
// using-declaration puts their call operators into one overload set, so the argument's type
// selects the lambda.
template <class... Steps>
struct Overloaded : Steps... {
  using Steps::operator()...;
};
template <class... Steps>
Overloaded(Steps...) -> Overloaded<Steps...>;

// Whether `Handlers` takes every event and nothing else: no catch-all that would swallow an event
// type added later without anyone handling it.
template <class Handlers, class... Events>
constexpr bool handles_each_event_only(const std::variant<Events...>* /*events*/) {
  // A local type that no handler can name. Only a generic handler, such as a lambda taking auto&,
  // would accept it, so being callable with it gives a catch-all away.
  struct NotAnEvent {};
  return (std::is_invocable_v<Handlers, Events&> && ...) && !std::is_invocable_v<Handlers, NotAnEvent&>;
}

}  // namespace

void apply_status(EventContext& ctx, const app::event::Status& event) {
  switch (event.kind) {
    case app::event::StatusKind::Background: show_background_status(ctx.win, ctx.state, event.text); break;
    case app::event::StatusKind::Preview:
      // A preview's text belongs to the operation dialog; one that arrives after the dialog was
      // closed is dropped.
      if (ctx.win.operation_dialog_open()) show_dialog_status(ctx.win, ctx.state, event.text);
      break;
    case app::event::StatusKind::Result: show_status_message(ctx.win, ctx.state, event.text); break;
    case app::event::StatusKind::Notice: show_kept_notice(ctx.win, ctx.state, event.text); break;
  }
}

// The progress of a task shows while no result waits to be seen; the strip moves either way.
void apply_progress(EventContext& ctx, const app::event::Progress& event) {
  ctx.win.set_progress_fraction(event.fraction);
  show_background_status(ctx.win, ctx.state, event.text);
}

void apply_task_running(EventContext& ctx, const app::event::TaskRunning& event) {
  ctx.win.set_busy(event.running);
  // The end of a task empties the strip, so the last fraction does not stay behind; a start leaves
  // the fraction to the progress events.
  if (!event.running) ctx.win.set_progress_fraction(0.0);
}

void apply_index_changed(EventContext& ctx) {
  // A deadline that is already set stays, so a burst cannot keep pushing the query back: with none
  // set before, changes at 0, 40 and 90 ms lead to one query due at 100 ms.
  if (!ctx.state.query_due) ctx.state.query_due = ctx.now + kIndexChangedDelay;
}

void apply_issue(EventContext& ctx, app::event::Issue event) {
  std::vector<std::string>& issues = ctx.state.issues;
  // A text already in the list keeps its place and is not published again.
  if (std::find(issues.begin(), issues.end(), event.text) != issues.end()) return;
  issues.push_back(std::move(event.text));
  // Issues are added one at a time, so removing the single oldest one is enough to keep the limit.
  if (issues.size() > kMaxIssues) issues.erase(issues.begin());
  publish_issues(ctx.win, issues);
}

void apply_settings_changed(EventContext& ctx, app::event::SettingsChanged event) {
  UiState& state = ctx.state;
  records::Settings settings = std::move(event.settings);
  // A language or theme the user has just picked is not undone by an older snapshot.
  if (state.appearance_pending) {
    settings.english = state.settings.english;
    settings.light_theme = state.settings.light_theme;
  }
  const bool queried_before = state.last_query_at.has_value();

  std::optional<std::string> chosen_source;
  // Index 0 stands for no particular source, and n for sources[n - 1]. The chosen source is
  // remembered by its path key before refresh_all, because its position may differ in the new
  // settings: a source at index 2 that moves to the front is found again at index 1, and one that
  // was removed falls back to 0.
  const int source_index = ctx.win.source_filter_index();
  if (source_index >= 1 && static_cast<std::size_t>(source_index) <= state.settings.sources.size()) {
    chosen_source = paths::compare_key(state.settings.sources[static_cast<std::size_t>(source_index - 1)].path);
  }

  refresh_all(ctx.win, state, std::move(settings));

  int new_source_index = 0;
  if (chosen_source) {
    const auto& sources = state.settings.sources;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (paths::compare_key(sources[i].path) == *chosen_source) {
        new_source_index = static_cast<int>(i) + 1;
        break;
      }
    }
  }
  ctx.win.set_source_filter_index(new_source_index);

  if (queried_before) {
    // Only marked as due: the tick sends the query after its events, so several snapshots applied
    // in one tick cost one query.
    state.query_due = ctx.now;
  } else {
    // The first settings after start-up: the list and a refresh at once.
    send_item_query(ctx.win, state, ctx.commands, ctx.now);
    (void)ctx.commands.send(app::command::Refresh{});
  }
}

void apply_settings_saved(EventContext& ctx, const app::event::SettingsSaved& event) {
  // The confirmation of a different save leaves the flag set, so snapshots still cannot undo the
  // picked language or theme.
  if (event.request == ctx.state.appearance_request) ctx.state.appearance_pending = false;
}

void apply_refresh_requested(EventContext& ctx) { (void)ctx.commands.send(app::command::Refresh{}); }

void apply_event(EventContext& ctx, app::Event event) {
  // The handlers take the event by reference and may move out of it, since apply_event owns its
  // copy.
  const Overloaded handlers{
      [&](app::event::Status& e) { apply_status(ctx, e); },
      [&](app::event::Progress& e) { apply_progress(ctx, e); },
      [&](app::event::TaskRunning& e) {
        apply_task_running(ctx, e);
        if (e.running) forget_failed_icons(ctx);
      },
      [&](app::event::IndexChanged&) { apply_index_changed(ctx); },
      [&](app::event::Issue& e) { apply_issue(ctx, std::move(e)); },
      [&](app::event::SettingsChanged& e) { apply_settings_changed(ctx, std::move(e)); },
      [&](app::event::SettingsSaved& e) { apply_settings_saved(ctx, e); },
      [&](app::event::RefreshRequested&) { apply_refresh_requested(ctx); },
      [&](app::event::ScriptDetected& e) { apply_script_detected(ctx, e); },
      [&](app::event::FilePicked& e) { apply_file_picked(ctx, e); },
      [&](app::event::LaunchersChanged&) { apply_launchers_changed(ctx); },
      [&](app::event::ItemList& e) { apply_item_list(ctx, std::move(e)); },
      [&](app::event::ItemDetails& e) { apply_item_details(ctx, std::move(e)); },
      [&](app::event::ImageLoaded& e) { apply_image_loaded(ctx, std::move(e)); },
      [&](app::event::DuplicateResult& e) { apply_duplicate_result(ctx, std::move(e)); },
      [&](app::event::SourceAdded& e) { apply_source_added(ctx, e); },
      [&](app::event::SpaceResult& e) { apply_space_result(ctx, std::move(e)); },
      [&](app::event::SpaceStatus& e) { apply_space_status(ctx, e); },
      [&](app::event::PreviewReady& e) { apply_preview_ready(ctx, std::move(e)); },
      [&](app::event::OperationMessage& e) { apply_operation_message(ctx, e); },
      [&](app::event::HistoryText& e) { apply_history_text(ctx, std::move(e)); },
      [&](app::event::FolderPicked& e) { apply_folder_picked(ctx, e); },
      [&](app::event::OperationReset&) { apply_operation_reset(ctx); },
  };
  // The null pointer only lets the compiler deduce the list of event types; it is never read.
  static_assert(handles_each_event_only<decltype(handlers)>(static_cast<app::Event*>(nullptr)),
                "every event type needs its own handler here");
  std::visit(handlers, event);
}

}  // namespace larkspan::ui::shell
