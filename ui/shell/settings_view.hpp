#pragma once
// The window's settings-dependent texts and lists, rebuilt from a settings snapshot (and again on a
// language switch), and the issues shown in the status bar.

#include "records/settings.hpp"
#include "shell/ui_state.hpp"
#include "window/main_window.hpp"

namespace larkspan::ui::shell {

// Stores the snapshot, sets language and theme from it, and rebuilds the texts, options and row
// models that depend on the settings or on the language.
void refresh_all(MainWindow& win, UiState& state, records::Settings settings);

// issue_count and issues_text (each issue translated, a blank line between two).
void publish_issues(MainWindow& win, const std::vector<std::string>& issues);

}  // namespace larkspan::ui::shell
