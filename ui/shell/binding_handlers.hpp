#pragma once
// The handlers of the launch-script binding dialog: opening it for the selected item, a new choice in
// one of its three selectors, the detection of the launcher's last launch script, save and clear.

#include <optional>
#include <string>

#include "shell/binding_target.hpp"
#include "shell/handler_parts.hpp"

namespace larkspan::ui::shell {

void install_binding_handlers(MainWindow& win, const HandlerParts& parts);

// Asks the controller for the launcher's last launch script, remembering the two fields' texts so
// that the answer does not overwrite what the user types meanwhile.
void start_script_detection(MainWindow& win, UiState& state, const app::CommandSender& commands);

}  // namespace larkspan::ui::shell
