/*
 * Turns the binding dialog's three selector indices into references to entries of the state, and
 * those into one key that also names the target item. Both results are empty unless each selector
 * names an entry.
 */
#include "shell/binding_target.hpp"

#include "paths/paths.hpp"
#include "shell/index_choice.hpp"

namespace larkspan::ui::shell {

std::optional<BindingChoice> binding_choice(const MainWindow& win, const UiState& state) {
  auto launcher = chosen_entry(win.selected_launcher_index(), state.settings.launchers.size());
  auto version = chosen_entry(win.binding_target_index(), state.version_items.size());
  auto game_dir = chosen_entry(win.binding_game_dir_index(), state.instance_items.size());
  if (!launcher || !version || !game_dir) return std::nullopt;
  // These are references, not copies: they hold only until the launchers, versions or instances in
  // the state are changed.
  return BindingChoice{state.settings.launchers[*launcher], state.version_items[*version],
                       state.instance_items[*game_dir]};
}

std::optional<std::string> current_binding_target(const MainWindow& win, const UiState& state) {
  auto choice = binding_choice(win, state);
  if (!choice) return std::nullopt;
  return win.target_item_id().toStdString() + "|" + choice->launcher.id + "|" + choice->version.id + "|" +
         paths::compare_key(choice->game_dir.path);
}

}  // namespace larkspan::ui::shell
