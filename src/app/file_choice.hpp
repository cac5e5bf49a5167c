#pragma once
// What the launcher and binding dialogs' choose buttons show: a folder chooser, or a file chooser
// whose first filter offers the files the checks accept and whose last offers every file, since a
// chosen file is checked on saving like a typed one.

#include <optional>

#include "app/commands.hpp"
#include "app/desktop.hpp"
#include "records/settings.hpp"

namespace larkspan::app {

// The file chooser for the purpose, or nothing for a purpose that chooses a folder. The program
// filter follows the launcher kind; the filter names are given in English when `english` is set.
std::optional<FileChoice> file_choice_for(FilePurpose purpose, records::LauncherKind kind, bool english);

}  // namespace larkspan::app
