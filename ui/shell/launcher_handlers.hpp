#pragma once
// The handlers of the launcher installation dialog, the settings page's launcher rows and default
// button, the path choosers of both launcher dialogs, and the detail panel's two launch actions.

#include <filesystem>

#include "shell/handler_parts.hpp"

namespace larkspan::ui::shell {

void install_launcher_handlers(MainWindow& win, const HandlerParts& parts);

// Opens the launcher of the shared launcher choice for the target item; nothing when the choice names
// no launcher.
void open_chosen_launcher(const HandlerParts& parts, const MainWindow& win, const UiState& state);

// A path field's text as it is sent: white space around it removed.
std::filesystem::path field_path(const QString& text);

}  // namespace larkspan::ui::shell
