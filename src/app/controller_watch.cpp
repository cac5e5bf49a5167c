#include "app/controller_watch.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "app/controller.hpp"

namespace larkspan::app {

namespace {

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; };
    return lower(x) == lower(y);
  });
}

// The part after the last "." of a file name; a name whose only "." leads, and "..", have none.
std::string_view extension_of(std::string_view name) {
  if (name == "..") return {};
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

}  // namespace

bool batch_needs_full_refresh(const std::vector<std::filesystem::path>& paths) {
  for (const std::filesystem::path& path : paths) {
    const std::string name = path.filename().string();
    if (equals_ascii_nocase(name, "launcher_profiles.json")) return true;
    if (equals_ascii_nocase(extension_of(name), "json")) {
      const std::string grandparent = path.parent_path().parent_path().filename().string();
      if (equals_ascii_nocase(grandparent, "versions")) return true;
    }
  }
  return false;
}

WatchService WatchService::start(Controller&) { return WatchService{}; }

void WatchService::service(Controller&) {}

}  // namespace larkspan::app
