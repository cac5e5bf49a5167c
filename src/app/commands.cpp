/*
 * Turns a dialog number into an action, with a fallback instead of an error.
 */
#include "app/commands.hpp"

namespace larkspan::app {

records::Action action_from_dialog(int64_t number) {
  // Tested before the cast to int, where 4294967296 would become 0.
  if (number >= 0 && number <= 4) {
    if (auto action = records::action_from_code(static_cast<int>(number))) return *action;
  }
  return records::Action::Restore;
}

}  // namespace larkspan::app
