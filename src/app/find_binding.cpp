#include "app/find_binding.hpp"

#include "launchers/bindings.hpp"

namespace larkspan::app {

std::optional<records::LaunchMapping> find_binding(const std::vector<records::LaunchMapping>& mappings,
                                                   const records::Item& item, std::string_view launcher_id) {
  // One lookup for the whole program: the launchers' own.
  const records::LaunchMapping* found = launchers::find_binding(mappings, item, launcher_id);
  if (found == nullptr) return std::nullopt;
  return *found;
}

}  // namespace larkspan::app
