#pragma once
// An environment of the test's own making, for the start-up code that reads variables.

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "shell/data_dir.hpp"

namespace larkspan::ui::shell {

// The variables given and no others.
inline Environment fake_environment(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace larkspan::ui::shell
