#pragma once
// What the frame's events do to the window and the interface state: status line, progress strip,
// the busy flag, the issue list, new settings, and the list query they make due.

#include "app/commands.hpp"
#include "app/events.hpp"
#include "shell/event_context.hpp"
#include "shell/ui_state.hpp"
#include "window/main_window.hpp"

namespace larkspan::ui::shell {

inline constexpr auto kIndexChangedDelay = std::chrono::milliseconds(100);

void apply_status(EventContext& ctx, const app::event::Status& event);
void apply_progress(EventContext& ctx, const app::event::Progress& event);
void apply_task_running(EventContext& ctx, const app::event::TaskRunning& event);
void apply_index_changed(EventContext& ctx);
void apply_issue(EventContext& ctx, app::event::Issue event);
void apply_settings_changed(EventContext& ctx, app::event::SettingsChanged event);
void apply_settings_saved(EventContext& ctx, const app::event::SettingsSaved& event);
void apply_refresh_requested(EventContext& ctx);

// Applies one event. The events of the content, storage, launcher and operation pages are applied by
// those pages' steps; the frame leaves them alone.
void apply_event(EventContext& ctx, app::Event event);

}  // namespace larkspan::ui::shell
