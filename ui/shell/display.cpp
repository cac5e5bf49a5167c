#include "shell/display.hpp"

#include "platform/session_display.hpp"

namespace larkspan::ui::shell {

namespace {

std::string value_of(const Environment& environment, const char* name) {
  return environment(name).value_or(std::string());
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool is_x(const std::string& platform) { return platform == "xcb"; }
bool is_wayland(const std::string& platform) { return starts_with(platform, "wayland"); }
bool is_headless(const std::string& platform) {
  return starts_with(platform, "offscreen") || starts_with(platform, "minimal");
}

Result<platform::DisplayConnection> check_platform(const Environment& environment, const std::string& platform) {
  if (is_x(platform)) {
    const std::string display = value_of(environment, "DISPLAY");
    if (display.empty()) return Error("没有可用的图形显示：DISPLAY 与 WAYLAND_DISPLAY 均未设置");
    return platform::connect_x_display(display);
  }
  if (is_wayland(platform)) {
    const std::string display = value_of(environment, "WAYLAND_DISPLAY");
    if (display.empty()) return Error("没有可用的图形显示：DISPLAY 与 WAYLAND_DISPLAY 均未设置");
    return platform::connect_wayland_display(display, value_of(environment, "XDG_RUNTIME_DIR"));
  }
  return platform::DisplayConnection();  // a platform that opens no connection of its own here (offscreen, vnc …)
}

}  // namespace

std::vector<std::string> display_platforms(const Environment& environment) {
  std::vector<std::string> platforms;
  const std::string chosen = value_of(environment, "QT_QPA_PLATFORM");
  if (!chosen.empty()) {
    std::size_t start = 0;
    while (start <= chosen.size()) {
      std::size_t end = chosen.find(';', start);
      if (end == std::string::npos) end = chosen.size();
      std::string entry = chosen.substr(start, end - start);
      entry = entry.substr(0, entry.find(':'));
      if (!entry.empty()) platforms.push_back(entry);
      start = end + 1;
    }
    return platforms;
  }
  const std::string session = lower(value_of(environment, "XDG_SESSION_TYPE"));
  const bool gnome = lower(value_of(environment, "XDG_CURRENT_DESKTOP")).find("gnome") != std::string::npos ||
                     lower(value_of(environment, "XDG_SESSION_DESKTOP")).find("gnome") != std::string::npos;
  platforms.push_back(session == "wayland" && !gnome ? "wayland" : "xcb");
  return platforms;
}

Result<platform::DisplayConnection> check_display(const Environment& environment) {
  const std::vector<std::string> platforms = display_platforms(environment);
  std::optional<Error> first_failure;
  for (const std::string& platform : platforms) {
    Result<platform::DisplayConnection> usable = check_platform(environment, platform);
    if (usable.ok()) return usable;
    if (!first_failure) first_failure = usable.error();
  }
  if (first_failure) return *first_failure;
  return Error("没有可用的图形显示：DISPLAY 与 WAYLAND_DISPLAY 均未设置");
}

std::optional<platform::DisplayConnection> visible_display(const Environment& environment) {
  const std::vector<std::string> platforms = display_platforms(environment);
  for (const std::string& platform : platforms) {
    Result<platform::DisplayConnection> usable = check_platform(environment, platform);
    if (!usable.ok()) continue;
    if (is_headless(platform)) return std::nullopt;
    return std::move(usable).value();
  }
  return std::nullopt;
}

}  // namespace larkspan::ui::shell
