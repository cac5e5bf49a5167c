#pragma once
// The files the installation check accepts as a launcher's program and as the Java program of an
// HMCL JAR, and the file-dialog filters that offer just those files. Extensions and names are lower
// case and are compared without regard to ASCII letter case.

#include <string>
#include <utility>
#include <vector>

#include "records/settings.hpp"

namespace larkspan::launchers {

// The program extensions of the kind, without the dot: "exe" for every kind, and "jar" as well for
// HMCL.
std::vector<std::string> program_extensions(records::LauncherKind kind);

// The names a Java program file may have.
const std::vector<std::string>& java_file_names();

// Adds the filter over the kind's program extensions ("EXE", or "EXE / JAR" for HMCL) to a file
// dialog that offers `add_filter(name, extensions)` in the builder style, and returns the dialog.
template <class Dialog>
Dialog add_program_filter(Dialog dialog, records::LauncherKind kind) {
  const char* name = kind == records::LauncherKind::Hmcl ? "EXE / JAR" : "EXE";
  return std::move(dialog).add_filter(name, program_extensions(kind));
}

// Adds the filter "Java" over the Java program names to a file dialog that offers
// `add_pattern_filter(name, patterns)`, and returns the dialog.
template <class Dialog>
Dialog add_java_filter(Dialog dialog) {
  return std::move(dialog).add_pattern_filter("Java", java_file_names());
}

}  // namespace larkspan::launchers
