#include "shell/display.hpp"

#include <cstdlib>

namespace larkspan::ui::shell {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::string display_description() {
  if (std::string platform = environment("QT_QPA_PLATFORM"); !platform.empty()) return platform;
  if (!environment("WAYLAND_DISPLAY").empty()) return "wayland";
  if (!environment("DISPLAY").empty()) return "xcb";
  return {};
}

bool display_available() { return !display_description().empty(); }

bool display_visible() {
  const std::string platform = display_description();
  return !platform.empty() && platform.rfind("offscreen", 0) != 0 && platform.rfind("minimal", 0) != 0;
}

}  // namespace larkspan::ui::shell
