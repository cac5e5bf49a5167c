#pragma once
// The Java program that runs an HMCL JAR. Unlike every other path the program takes, it may be
// reached through links, because that is how systems install Java: Debian's /usr/bin/java leads
// through /etc/alternatives to the current JDK, and SDKMAN's `current` names the chosen one. The
// path that names "the current Java" keeps working across JDK updates; the versioned one behind it
// does not.

#include <filesystem>

#include "records/error.hpp"

namespace larkspan::launchers {

struct JavaProgram {
  // The path as the user chose it: the link guard's canonical form when no link is on the way,
  // else the given path with its empty and "." names dropped. This is what is stored and started.
  std::filesystem::path chosen;
  // The entry the path leads to; the same as `chosen` when no link is on the way.
  std::filesystem::path target;
};

// A path the link guard passes is taken as it is. Otherwise an absolute path without ".." is
// followed through its links, and accepted when every link and every folder on the way (those the
// links lead through included) belongs to root or to the user running the program, and no folder
// is writable by others unless it is sticky (like /tmp, where nobody may rename or remove an entry
// of somebody else's). A refusal names the first link or folder that fails; a path on which no
// link was met keeps the link guard's own error.
Result<JavaProgram> guard_java_program(const std::filesystem::path& java);

}  // namespace larkspan::launchers
