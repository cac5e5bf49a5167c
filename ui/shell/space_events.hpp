#pragma once
// What the storage analysis' events do to the page: an added directory awaiting its automatic
// analysis, a finished tree, and status texts of the current analysis.

#include "app/events.hpp"
#include "shell/event_context.hpp"

namespace larkspan::ui::shell {

void apply_source_added(EventContext& ctx, const app::event::SourceAdded& event);
void apply_space_result(EventContext& ctx, app::event::SpaceResult event);
void apply_space_status(EventContext& ctx, const app::event::SpaceStatus& event);

}  // namespace larkspan::ui::shell
