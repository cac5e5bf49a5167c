#pragma once
// A handler's own message in the window's status line, kept untranslated so that a language switch
// shows it again in the new language.

#include <string>

#include "shell/ui_state.hpp"
#include "shell/ui_text.hpp"

namespace larkspan::ui::shell {

inline void show_status_message(MainWindow& win, UiState& state, std::string text) {
  win.set_status_text(ui_text(win, text));
  state.last_status = std::move(text);
}

}  // namespace larkspan::ui::shell
