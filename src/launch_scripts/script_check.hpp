#pragma once
// Checking a bound launch script, and the file-dialog filter for choosing one.

#include <string>
#include <vector>

#include "records/error.hpp"
#include "records/settings.hpp"

namespace larkspan::launch_scripts {

// The guarded script must be a plain shell script, named *.sh or starting with "#!"; a Windows batch
// file (*.bat, *.cmd in any letter case) is refused as one. The guarded working directory must be a
// directory that is not a link.
Status validate_script(const records::LaunchScript& script);

// The name of the script chooser's filter (a text key).
inline constexpr const char* kScriptFilterName = "Shell 脚本";

// Adds the filter `name` to a file dialog that offers `add_pattern_filter(name, patterns)` in the
// builder style, and returns the dialog. A shell script need not have an extension (any file starting
// with "#!" is one), so besides *.sh the filter shows names without one, which a name pattern can
// only offer as every name; the choice is checked on saving.
template <class Dialog>
Dialog add_script_filter(Dialog dialog, std::string name = kScriptFilterName) {
  return std::move(dialog).add_pattern_filter(std::move(name), std::vector<std::string>{"*.sh", "*"});
}

}  // namespace larkspan::launch_scripts
