/*
 * Holds the fixed lists of accepted launcher extensions and Java file names, shared by the
 * installation check and the dialog filters.
 */
#include "launchers/program_files.hpp"

namespace larkspan::launchers {

std::vector<std::string> program_extensions(records::LauncherKind kind) {
  if (kind == records::LauncherKind::Hmcl) return {"exe", "jar"};
  return {"exe"};
}

const std::vector<std::string>& java_file_names() {
  // Built once on first use, so the returned reference stays valid between calls.
  static const std::vector<std::string> names{"java", "javaw", "java.exe", "javaw.exe"};
  return names;
}

}  // namespace larkspan::launchers
