#pragma once
// The handlers of the launcher installation dialog, the settings page's launcher rows and default
// button, the path choosers of both launcher dialogs, and the detail panel's two launch actions.

#include "shell/frame_handlers.hpp"

namespace larkspan::ui::shell {

void install_launcher_handlers(MainWindow& win, const HandlerParts& parts);

// A path field's text as it is sent: white space around it removed.
std::filesystem::path field_path(const QString& text);

}  // namespace larkspan::ui::shell
