/*
 * Lower-cases file names and extensions byte by byte, so that other code can compare them with
 * fixed ASCII names.
 */
#include "launchers/file_names.hpp"

namespace larkspan::launchers {
namespace {

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

}  // namespace

std::string lowercase_file_name(const std::filesystem::path& path) { return ascii_lower(path.filename().native()); }

std::string lowercase_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  if (name == "..") {
    return {};
  }
  // The last dot decides: "tool.v2.JAR" gives "jar", while "tool." gives an empty extension.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    return {};
  }
  return ascii_lower(name.substr(dot + 1));
}

}  // namespace larkspan::launchers
