#pragma once
// The handlers of the settings page: adding and removing sources, the watch switch, the language and
// theme choice; installing them also installs the launcher and binding dialogs' handlers.

#include "shell/handler_parts.hpp"

namespace larkspan::ui::shell {

void install_settings_handlers(MainWindow& win, const HandlerParts& parts);

}  // namespace larkspan::ui::shell
