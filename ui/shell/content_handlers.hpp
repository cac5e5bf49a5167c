#pragma once
// The handlers of the content page's callbacks: choosing an item, ticks, the list keys, the row menu,
// the detail panel's reveal, copy and save, and the row icons.

#include <QString>

#include <string>
#include <vector>

#include "shell/handler_parts.hpp"

namespace larkspan::ui::shell {

inline constexpr std::size_t kCheckAllLimit = 256;

// Installs the handlers and hands the icon cache to the interface state for the pump.
void install_content_handlers(MainWindow& win, const HandlerParts& parts);

// Makes the item the selected one: its row, its details, its launcher and its annotations, and asks
// the controller for its stored details.
void select_item(const HandlerParts& parts, MainWindow& win, UiState& state, const QString& item_id);

// One entry of a row's menu for the item (a RowAction); the item becomes the target and is selected
// first.
void run_row_action(const HandlerParts& parts, MainWindow& win, UiState& state, const QString& item_id, int action);

// A page change forgets the selected item and the ticks.
void clear_content_selection(UiState& state);

// The tags typed into the tags field: cut at "," and "，", trimmed, empty pieces dropped, in order.
std::vector<std::string> split_tags(const QString& text);

}  // namespace larkspan::ui::shell
