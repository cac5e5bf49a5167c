#pragma once
// The handlers of the launch-script binding dialog: opening it for the selected item, a new choice in
// one of its three selectors, the detection of the launcher's last launch script, save and clear.

#include <optional>
#include <string>

#include "shell/frame_handlers.hpp"

namespace larkspan::ui::shell {

void install_binding_handlers(MainWindow& win, const HandlerParts& parts);

// What the dialog binds right now, as one key: item id, launcher id, version item id and the game
// directory's comparison key joined by "|". Nothing when a selector names no entry.
std::optional<std::string> current_binding_target(const MainWindow& win, const UiState& state);

// Asks the controller for the launcher's last launch script, remembering the two fields' texts so
// that the answer does not overwrite what the user types meanwhile.
void start_script_detection(MainWindow& win, UiState& state, const app::CommandSender& commands);

}  // namespace larkspan::ui::shell
