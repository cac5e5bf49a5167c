#pragma once
// What the list, detail and icon events do to the content page: the new item list with its options,
// counts, ticks and selection; the selected item's details; a loaded icon; a duplicate report.

#include "app/events.hpp"
#include "shell/event_context.hpp"

namespace larkspan::ui::shell {

void apply_item_list(EventContext& ctx, app::event::ItemList event);
void apply_item_details(EventContext& ctx, app::event::ItemDetails event);
void apply_image_loaded(EventContext& ctx, app::event::ImageLoaded event);
void apply_duplicate_result(EventContext& ctx, app::event::DuplicateResult event);
// A task starts: failed icon loads may be tried again.
void forget_failed_icons(EventContext& ctx);
// Sends the icon requests that waited for room in the loader's channel, oldest first.
void send_icon_backlog(UiState& state);

}  // namespace larkspan::ui::shell
