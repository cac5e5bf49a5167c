#pragma once
// The list query of the content pages: built from the page and the list selectors, sent with a new
// generation so that older answers can be told apart.

#include "app/commands.hpp"
#include "shell/ui_state.hpp"
#include "window/main_window.hpp"

namespace larkspan::ui::shell {

inline constexpr auto kQueryDebounce = std::chrono::milliseconds(180);

// The text without Unicode white space (the ideographic space too) at either end.
QString trim_unicode(const QString& text);

// The item kind a page lists (255 = every kind).
uint8_t page_kind(int page);

// The query the window's page and selectors ask for; does not touch the generation.
app::ItemQuery build_item_query(const MainWindow& win, const UiState& state);

// The query the window sends first: the opening page's, with nothing typed or chosen.
app::ItemQuery opening_item_query();

// Sends ReloadItems with the next generation; clears the deadline and stamps the time, whether or
// not the controller took it.
void send_item_query(const MainWindow& win, UiState& state, const app::CommandSender& commands, Clock::time_point now);

}  // namespace larkspan::ui::shell
