#pragma once
// What the binding dialog's three selectors name: the launcher, the target version and the game
// directory, and the key that ties a script detection to that choice and to the target item.

#include <optional>
#include <string>

#include "records/item.hpp"
#include "records/settings.hpp"
#include "shell/ui_state.hpp"
#include "window/main_window.hpp"

namespace larkspan::ui::shell {

struct BindingChoice {
  const records::LauncherInstallation& launcher;
  const records::Item& version;
  const records::Item& game_dir;
};

// The entries the three selectors name, when all three name one.
std::optional<BindingChoice> binding_choice(const MainWindow& win, const UiState& state);

// What the dialog binds right now, as one key: item id, launcher id, version item id and the game
// directory's comparison key joined by "|". Nothing when a selector names no entry.
std::optional<std::string> current_binding_target(const MainWindow& win, const UiState& state);

}  // namespace larkspan::ui::shell
