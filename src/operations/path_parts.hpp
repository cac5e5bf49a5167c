#pragma once
// Small path pieces the rules share.

#include <filesystem>
#include <optional>
#include <string>

namespace larkspan::operations {

// The folder that holds `path`; nothing for the root or a path without a parent.
inline std::optional<std::filesystem::path> parent_of(const std::filesystem::path& path) {
  if (!path.has_relative_path()) return std::nullopt;
  std::filesystem::path parent = path.parent_path();
  if (parent.empty()) return std::nullopt;
  return parent;
}

// The extension as the name rules see it: the text after the last dot; none when there is no dot or
// the last dot is the first character.
inline std::optional<std::string> extension_of(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

}  // namespace larkspan::operations
