/*
 * Each tick borrows the shared interface state, hands waiting events one by one to apply_event,
 * passes on the icon backlog, and then either quits or sends a due list query. The two query
 * methods look at the same queue and state to tell when another tick is worthwhile. While the
 * state is in use, a tick takes no event from the queue, so nothing is lost and a later tick
 * applies it.
 */
#include "shell/event_pump.hpp"

#include "shell/content_events.hpp"
#include "shell/frame_events.hpp"
#include "shell/icon_cache.hpp"
#include "shell/item_query.hpp"

namespace larkspan::ui::shell {

EventPump::EventPump(PumpParts parts) : parts_(std::move(parts)) {}

int EventPump::tick() {
  MainWindow* win = parts_.win.data();
  if (win == nullptr) return 0;
  auto borrowed = parts_.state->try_borrow();
  if (!borrowed) return 0;
  UiState& state = **borrowed;

  int applied = 0;
  for (; applied < kEventsPerTick; ++applied) {
    auto [status, event] = parts_.events.try_receive();
    if (status != platform::ReceiveStatus::Value) break;
    // The clock is read for each event, so a deadline set by a step counts from that event, not
    // from the start of the tick.
    EventContext ctx{*win, state, parts_.commands, parts_.now()};
    apply_event(ctx, std::move(*event));
  }
  send_icon_backlog(state);

  // A close waits for the running task; a controller that has ended runs nothing any more.
  const bool nothing_runs = !win->busy() || (parts_.controller_running && !parts_.controller_running());
  if (state.close_pending && nothing_runs) {
    if (parts_.quit) parts_.quit();
    return applied;
  }
  // Checked after the events, so a query that one of them made due at once goes out in this same
  // tick.
  if (state.query_due && parts_.now() >= *state.query_due) {
    send_item_query(*win, state, parts_.commands, parts_.now());
  }
  return applied;
}

std::optional<Clock::time_point> EventPump::wanted_tick() {
  if (work_waiting()) return parts_.now();
  auto borrowed = parts_.state->try_borrow();
  if (!borrowed) return parts_.now();
  return (*borrowed)->query_due;
}

bool EventPump::work_waiting() {
  if (parts_.events.has_waiting()) return true;
  auto borrowed = parts_.state->try_borrow();
  if (!borrowed) return true;
  const UiState& state = **borrowed;
  if (state.close_pending) return true;
  if (state.icons) {
    auto icons = state.icons->try_borrow();
    if (!icons || !(*icons)->backlog.empty()) return true;
  }
  return false;
}

}  // namespace larkspan::ui::shell
