/*
 * Checks entry names in one pass that looks for forbidden bytes and cuts the name into components
 * at each slash.
 */
#include "content/zip_format.hpp"

namespace larkspan::content::zip {

bool is_safe_stored_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes || name.front() == '/') {
    return false;
  }
  size_t start = 0;
  // The extra step at i == name.size() closes the last component, so the ".." in "a/.." is
  // compared although no slash follows it.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size()) {
      const char c = name[i];
      if (c == '\0' || c == ':' || c == '\\') {
        return false;
      }
      if (c != '/') {
        continue;
      }
    }
    const std::string_view component = name.substr(start, i - start);
    if (component == "." || component == "..") {
      return false;
    }
    start = i + 1;
  }
  return true;
}

bool is_safe_requested_name(std::string_view name) { return is_safe_stored_name(name) && name.back() != '/'; }

}  // namespace larkspan::content::zip
