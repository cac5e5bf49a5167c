#pragma once
// The window's status line. Every text is kept untranslated so that a language switch shows it again
// in the new language. A result of the user's action stays on show until the user acts again: the
// reports of work that runs by itself (a refresh) do not replace it. A text of the operation
// dialog's preview goes when the dialog closes without running.

#include <QStringList>

#include <algorithm>
#include <string>

#include "shell/ui_state.hpp"
#include "shell/ui_text.hpp"

namespace larkspan::ui::shell {

inline void write_status(MainWindow& win, UiState& state, std::string text) {
  win.set_status_text(ui_text(win, text));
  state.last_status = std::move(text);
}

// A handler's own message or another result of what the user did.
inline void show_status_message(MainWindow& win, UiState& state, std::string text) {
  write_status(win, state, std::move(text));
  state.status_held = true;
  state.status_of_dialog = false;
}

// A report of work running by itself: shown only while no result waits for the user to see it.
inline void show_background_status(MainWindow& win, UiState& state, std::string text) {
  if (state.status_held) return;
  write_status(win, state, std::move(text));
  state.status_of_dialog = false;
}

// A text of the operation dialog's preview, in place of the status it covers until the dialog closes.
inline void show_dialog_status(MainWindow& win, UiState& state, std::string text) {
  if (!state.status_of_dialog) {
    state.status_before_dialog = state.last_status;
    state.status_before_dialog_held = state.status_held;
  }
  write_status(win, state, std::move(text));
  state.status_held = true;
  state.status_of_dialog = true;
}

// The operation dialog closed without running: its preview's text goes with it.
inline void drop_dialog_status(MainWindow& win, UiState& state) {
  if (!state.status_of_dialog) return;
  state.status_of_dialog = false;
  state.status_held = state.status_before_dialog_held;
  if (state.status_before_dialog.empty()) {
    state.last_status.clear();
    win.set_status_text(QString());
    return;
  }
  write_status(win, state, std::move(state.status_before_dialog));
  state.status_before_dialog.clear();
}

// The notices kept on show, one a line, in the window's language.
inline void publish_notices(MainWindow& win, const UiState& state) {
  QStringList lines;
  for (const std::string& notice : state.kept_notices) lines << ui_text(win, notice);
  win.set_notice_text(lines.join(QLatin1Char('\n')));
}

// A notice that stays on show, above the status bar, until the user dismisses it. It is said there
// once: the status line keeps its own text.
inline void show_kept_notice(MainWindow& win, UiState& state, std::string text) {
  if (std::find(state.kept_notices.begin(), state.kept_notices.end(), text) == state.kept_notices.end()) {
    state.kept_notices.push_back(std::move(text));
  }
  publish_notices(win, state);
}

inline void dismiss_notices(MainWindow& win, UiState& state) {
  state.kept_notices.clear();
  win.set_notice_text(QString());
}

// The user acted (a key or a press in the window): the result on show may give way.
inline void release_status(UiState& state) { state.status_held = false; }

}  // namespace larkspan::ui::shell
