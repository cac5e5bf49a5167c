/*
 * Finds out which Qt platform can really be used, judging by the environment, the installed
 * plugins and a trial connection to the display server. display_platforms lists the candidates in
 * order of preference, and check_platform tests one of them. check_display returns the first that
 * works or the first failure, while visible_display gives nothing when the first that works has no
 * screen. ApplicationArguments then builds an argument list that names the chosen platform.
 */
#include "shell/display.hpp"

#include <QLibraryInfo>
#include <QString>

#include <filesystem>

#include "platform/session_display.hpp"

namespace larkspan::ui::shell {

namespace {

// Makes an unset variable and an empty one look the same to the callers.
std::string value_of(const Environment& environment, const char* name) {
  return environment(name).value_or(std::string());
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Searching backwards from position 0 can match only at the start of the text.
bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool is_x(const std::string& platform) { return platform == "xcb"; }
// The prefix also takes in variants such as "wayland-egl".
bool is_wayland(const std::string& platform) { return starts_with(platform, "wayland"); }
bool is_headless(const std::string& platform) {
  return starts_with(platform, "offscreen") || starts_with(platform, "minimal");
}

Error no_display(const Environment& environment) {
  const bool x = !value_of(environment, "DISPLAY").empty();
  const bool wayland = !value_of(environment, "WAYLAND_DISPLAY").empty();
  if (!x && !wayland) return Error("没有可用的图形显示：DISPLAY 与 WAYLAND_DISPLAY 均未设置");
  // check_platform comes here when the variable it needs is empty, so if one of the two is set,
  // the other is the one to name.
  return Error(x ? "没有可用的图形显示：WAYLAND_DISPLAY 未设置" : "没有可用的图形显示：DISPLAY 未设置");
}

Result<UsableDisplay> check_platform(const Environment& environment, const std::string& platform,
                                     const PluginCheck& plugin_installed) {
  // Tested before connecting, so no connection is opened for a platform Qt could not load.
  if (!plugin_installed(platform)) {
    return Error("图形平台不可用：" + platform, Error("未找到该平台的 Qt 插件"));
  }
  if (is_x(platform)) {
    const std::string display = value_of(environment, "DISPLAY");
    if (display.empty()) return no_display(environment);
    Result<platform::DisplayConnection> connected = platform::connect_x_display(display);
    if (!connected) return connected.error();
    // The open connection moves into the result, and whoever holds the result owns it.
    return UsableDisplay{std::move(connected).value(), platform};
  }
  if (is_wayland(platform)) {
    const std::string display = value_of(environment, "WAYLAND_DISPLAY");
    if (display.empty()) return no_display(environment);
    // A Wayland display name such as "wayland-0" is a socket in the runtime folder, so that folder
    // is passed along.
    Result<platform::DisplayConnection> connected = platform::connect_wayland_display(display,
                                                                                      value_of(environment,
                                                                                               "XDG_RUNTIME_DIR"));
    if (!connected) return connected.error();
    return UsableDisplay{std::move(connected).value(), platform};
  }
  // Platforms other than X and Wayland, such as "offscreen", count as usable once their plugin is
  // found.
  return UsableDisplay{platform::DisplayConnection(), platform};  // opens no connection of its own here
}

// The file names a platform's plugin may have.
bool plugin_file_matches(const std::string& platform, const std::string& file) {
  if (!file.ends_with(".so")) return false;
  // Cuts off ".so": "libqxcb.so" leaves "libqxcb", which matches the platform "xcb".
  const std::string stem = file.substr(0, file.size() - 3);
  if (stem == "libq" + platform) return true;
  // "wayland" is served by libqwayland-generic.so or libqwayland-egl.so.
  return platform == "wayland" && starts_with(stem, "libqwayland-");
}

}  // namespace

// A non-empty QT_QPA_PLATFORM decides alone, and the session is not looked at. Otherwise the list
// ends with "xcb", preceded by "wayland" in a Wayland session that is not GNOME.
std::vector<std::string> display_platforms(const Environment& environment) {
  std::vector<std::string> platforms;
  const std::string chosen = value_of(environment, "QT_QPA_PLATFORM");
  if (!chosen.empty()) {
    std::size_t start = 0;
    // After the last entry start is one past the length, which ends the loop. A trailing ";" gives
    // one more, empty entry, which is dropped.
    while (start <= chosen.size()) {
      std::size_t end = chosen.find(';', start);
      if (end == std::string::npos) end = chosen.size();
      std::string entry = chosen.substr(start, end - start);
      // Drops the plugin options after the colon: "wayland:x;xcb" gives "wayland", then "xcb".
      // Without a colon find returns npos and the entry stays whole.
      entry = entry.substr(0, entry.find(':'));
      if (!entry.empty()) platforms.push_back(entry);
      start = end + 1;
    }
    return platforms;
  }
  const std::string session = lower(value_of(environment, "XDG_SESSION_TYPE"));
  // A search within the text, because the variable can hold several names, as in "ubuntu:GNOME".
  const bool gnome = lower(value_of(environment, "XDG_CURRENT_DESKTOP")).find("gnome") != std::string::npos ||
                     lower(value_of(environment, "XDG_SESSION_DESKTOP")).find("gnome") != std::string::npos;
  if (session == "wayland" && !gnome) platforms.push_back("wayland");
  platforms.push_back("xcb");
  return platforms;
}

bool platform_plugin_installed(const Environment& environment, const std::string& platform) {
  std::vector<std::filesystem::path> folders;
  const std::string extra = value_of(environment, "QT_PLUGIN_PATH");
  for (std::size_t start = 0; start < extra.size();) {
    std::size_t end = extra.find(':', start);
    if (end == std::string::npos) end = extra.size();
    // Empty pieces, as in "a::b", are skipped; they would otherwise name a "platforms" folder
    // relative to the working directory.
    if (end > start) folders.push_back(std::filesystem::path(extra.substr(start, end - start)) / "platforms");
    start = end + 1;
  }
  folders.push_back(std::filesystem::path(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()) / "platforms");
  for (const std::filesystem::path& folder : folders) {
    // With an error code, a missing or unreadable folder ends its own loop instead of throwing,
    // and the search goes on with the next folder.
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (plugin_file_matches(platform, it->path().filename().string())) return true;
    }
  }
  return false;
}

Result<UsableDisplay> check_display(const Environment& environment, const PluginCheck& plugin_installed) {
  const std::vector<std::string> platforms = display_platforms(environment);
  std::optional<Error> first_failure;
  for (const std::string& platform : platforms) {
    Result<UsableDisplay> usable = check_platform(environment, platform, plugin_installed);
    if (usable.ok()) return usable;
    // The first failure is kept because it belongs to the most preferred platform; later ones are
    // dropped.
    if (!first_failure) first_failure = usable.error();
  }
  if (first_failure) return *first_failure;
  // Reached when the list is empty, which takes a QT_QPA_PLATFORM without a platform name, such as
  // ";".
  return no_display(environment);
}

Result<UsableDisplay> check_display(const Environment& environment) {
  return check_display(environment,
                       [&](const std::string& platform) { return platform_plugin_installed(environment, platform); });
}

std::optional<UsableDisplay> visible_display(const Environment& environment) {
  const std::vector<std::string> platforms = display_platforms(environment);
  const PluginCheck installed = [&](const std::string& platform) {
    return platform_plugin_installed(environment, platform);
  };
  for (const std::string& platform : platforms) {
    Result<UsableDisplay> usable = check_platform(environment, platform, installed);
    if (!usable.ok()) continue;
    // The first usable platform settles the answer: "offscreen;xcb" gives nothing even when the X
    // display would work, since Qt would be started on the same order.
    if (is_headless(platform)) return std::nullopt;
    return std::move(usable).value();
  }
  return std::nullopt;
}

ApplicationArguments::ApplicationArguments(int argc, char** argv, const Environment& environment,
                                           const std::string& platform) {
  for (int i = 0; i < argc; ++i) texts_.emplace_back(argv[i]);
  if (texts_.empty()) texts_.emplace_back("larkspan");
  // When the variable is set Qt reads it itself, so the argument is added only without it.
  if (value_of(environment, "QT_QPA_PLATFORM").empty() && !platform.empty()) {
    texts_.emplace_back("-platform");
    texts_.push_back(platform);
  }
  // Taken after the last text is added, because a growing vector moves its strings and would leave
  // the pointers dangling. texts_ must not change from here on.
  for (std::string& text : texts_) pointers_.push_back(text.data());
  // Counted before the closing null pointer goes in, since argv[argc] must be null and is not part
  // of the count.
  argc_ = static_cast<int>(pointers_.size());
  pointers_.push_back(nullptr);
}

}  // namespace larkspan::ui::shell
