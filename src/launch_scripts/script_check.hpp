#pragma once
// Checking a bound launch script, and the file-dialog filter for choosing one.

#include <string>
#include <vector>

#include "records/error.hpp"
#include "records/settings.hpp"

namespace larkspan::launch_scripts {

// The guarded script must be a plain file named *.bat or *.cmd (any letter case), and the guarded
// working directory a directory that is not a link.
Status validate_script(const records::LaunchScript& script);

inline constexpr const char* kScriptFilterName = "BAT / CMD";

// Adds the filter "BAT / CMD" over the extensions bat and cmd to a file dialog that offers
// `add_filter(name, extensions)` in the builder style, and returns the dialog.
template <class Dialog>
Dialog add_script_filter(Dialog dialog) {
  return std::move(dialog).add_filter(kScriptFilterName, std::vector<std::string>{"bat", "cmd"});
}

}  // namespace larkspan::launch_scripts
