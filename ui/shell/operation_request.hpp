#pragma once
// The operation dialog's values as the controller gets them: the request a preview is made from, and
// its fingerprint, which ties a preview and a confirmation to the values they were made for.

#include <string>
#include <vector>

#include "app/commands.hpp"
#include "window/main_window.hpp"

namespace larkspan::ui::shell {

// The dialog's parameters with its target ids as one compact JSON array, compared byte for byte
// between a preview request, its answer and the confirmation. Empty when it cannot be written.
std::string operation_fingerprint(const MainWindow& win, const std::vector<std::string>& item_ids);

// The request a preview is made from: the dialog's current values and the stored targets.
app::OperationRequest operation_request(const MainWindow& win, const std::vector<std::string>& item_ids,
                                        std::string fingerprint);

}  // namespace larkspan::ui::shell
