#pragma once
// The handlers behind the file-operation dialog and the history page: opening the dialog for an
// action, withdrawing a preview when a parameter changes, asking for a preview, confirming it,
// cancelling or closing, choosing a folder, and reading or showing the operation history.

#include <string>
#include <vector>

#include "shell/frame_handlers.hpp"

namespace larkspan::ui::shell {

inline constexpr int kRestoreAction = 5;

// The dialog's parameters with its target ids as one compact JSON array, compared byte for byte
// between a preview request, its answer and the confirmation. Empty when it cannot be written.
std::string operation_fingerprint(const MainWindow& win, const std::vector<std::string>& item_ids);

// The request a preview is made from: the dialog's current values and the stored targets.
app::OperationRequest operation_request(const MainWindow& win, const std::vector<std::string>& item_ids,
                                        std::string fingerprint);

void install_operation_handlers(MainWindow& win, const HandlerParts& parts);

}  // namespace larkspan::ui::shell
