#pragma once
// The binding that applies to an item and a launcher, as the detail panel, the binding handlers and
// the controller's launch commands look it up.

#include <optional>
#include <string_view>
#include <vector>

#include "records/item.hpp"
#include "records/settings.hpp"

namespace larkspan::app {

// The first mapping with this launcher id made for the item's own id; else, when the item has a game
// directory, for "instance:" and then "version:" followed by that directory's comparison key.
std::optional<records::LaunchMapping> find_binding(const std::vector<records::LaunchMapping>& mappings,
                                                   const records::Item& item, std::string_view launcher_id);

}  // namespace larkspan::app
