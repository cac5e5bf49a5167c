#pragma once
// The detail panel's texts for the selected item, and the launcher state of that item for the
// launcher chosen in the panel.

#include "records/item.hpp"
#include "shell/ui_state.hpp"
#include "window/main_window.hpp"

namespace larkspan::ui::shell {

// Title and detail text of the item, then the launcher state. The item is the selection already.
void fill_item_details(MainWindow& win, const UiState& state, const records::Item& item);

// Whether the chosen launcher can be opened for the selected item, whether a bound script can run,
// the short status, the explanation and the version the launcher starts.
void show_launcher_status(MainWindow& win, const UiState& state);

}  // namespace larkspan::ui::shell
