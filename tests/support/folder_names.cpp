/*
 * Lists a folder's direct entries by file name and sorts them, because directory_iterator yields
 * them in no fixed order.
 */
#include "support/folder_names.hpp"

#include <algorithm>

namespace larkspan::testing {

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace larkspan::testing
