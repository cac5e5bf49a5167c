#pragma once
// The parts of a file name that decide what a launcher, Java or script file is.

#include <filesystem>
#include <string>

namespace larkspan::launchers {

// The text after the last "." of the file name, lower-cased; empty for a name without a dot, a
// name whose only dot is its first character, and "..". Only ASCII letters are lowered: every
// extension and name this is compared with is ASCII, and no other character lowers to one.
std::string lowercase_extension(const std::filesystem::path& path);

// The whole file name, lower-cased in the same way.
std::string lowercase_file_name(const std::filesystem::path& path);

}  // namespace larkspan::launchers
