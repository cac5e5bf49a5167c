#pragma once
// Checking a launcher installation against the file system as it is now.

#include <filesystem>
#include <optional>

#include "records/error.hpp"
#include "records/settings.hpp"

namespace larkspan::launchers {

// An HMCL installation whose program is a JAR: the one kind that needs its Java program.
bool is_hmcl_jar(const records::LauncherInstallation& installation);

// Runs the checks in order and returns the first failure: the link guard and the kind of each of
// the executable, working directory and root; the executable's extension for the installation's
// kind; and, for an HMCL JAR only, its Java program, which may be reached through a chain of links
// that only root or the user could have laid (see guard_java_program). A Java path on any other
// installation is neither checked nor used.
Status validate_installation(const records::LauncherInstallation& installation);

// The Java path of an HMCL JAR installation, or the error that it is missing.
Result<std::filesystem::path> require_hmcl_java(const std::optional<std::filesystem::path>& java);

}  // namespace larkspan::launchers
