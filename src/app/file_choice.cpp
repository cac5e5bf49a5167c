/*
 * Builds the file chooser's request for a purpose: the two working directory purposes yield
 * nothing, while the others start from an empty choice and gain their own filter, then one for all
 * files.
 */
#include "app/file_choice.hpp"

#include "i18n/i18n.hpp"
#include "launch_scripts/script_check.hpp"
#include "launchers/program_files.hpp"

namespace larkspan::app {

std::optional<FileChoice> file_choice_for(FilePurpose purpose, records::LauncherKind kind, bool english) {
  FileChoice choice;
  switch (purpose) {
    case FilePurpose::LauncherWorkingDir:
    case FilePurpose::ScriptWorkingDir: return std::nullopt;
    case FilePurpose::LauncherProgram: choice = launchers::add_program_filter(std::move(choice), kind); break;
    case FilePurpose::Java: choice = launchers::add_java_filter(std::move(choice)); break;
    case FilePurpose::Script:
      choice = launch_scripts::add_script_filter(std::move(choice),
                                                 i18n::translate(launch_scripts::kScriptFilterName, english));
      break;
  }
  // Added last, because the first filter is the one in effect when the chooser opens.
  return std::move(choice).add_pattern_filter(i18n::translate("所有文件", english), {"*"});
}

}  // namespace larkspan::app
