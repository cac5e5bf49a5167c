#pragma once
// How the handlers read an index property that points into a list: a negative value counts as 0, and
// a value at or beyond the end names no entry.

#include <cstddef>
#include <optional>

namespace larkspan::ui::shell {

inline std::optional<std::size_t> chosen_entry(int index, std::size_t count) {
  const std::size_t position = index < 0 ? 0 : static_cast<std::size_t>(index);
  if (position >= count) return std::nullopt;
  return position;
}

}  // namespace larkspan::ui::shell
