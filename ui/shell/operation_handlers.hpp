#pragma once
// The handlers behind the file-operation dialog and the history page: opening the dialog for an
// action, withdrawing a preview when a parameter changes, asking for a preview, confirming it,
// cancelling or closing, choosing a folder, and reading or showing the operation history.

#include "shell/handler_parts.hpp"

namespace larkspan::ui::shell {

void install_operation_handlers(MainWindow& win, const HandlerParts& parts);

// Opens the dialog for an action (an OperationAction; a restore has no targets) on the ticked
// items, or on the target item alone when `selected_only` or nothing is ticked. Nothing while a task
// runs; the status line asks for an item when there is none.
void open_operation_dialog(MainWindow& win, UiState& state, int action, bool selected_only);

}  // namespace larkspan::ui::shell
