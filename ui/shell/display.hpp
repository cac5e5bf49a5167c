#pragma once
// The display the toolkit will open, checked before the application object is made: the toolkit
// ends the whole process (with its own message) when it cannot connect to it or has no plugin for it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/session_display.hpp"
#include "records/error.hpp"
#include "shell/data_dir.hpp"

namespace larkspan::ui::shell {

// The platforms to try, in order: the entries of QT_QPA_PLATFORM (each without its options), else
// "xcb", or in a Wayland session outside GNOME "wayland" and then "xcb" (the X server a Wayland
// session usually runs beside it).
std::vector<std::string> display_platforms(const Environment& environment);

// Whether the toolkit has a plugin for the platform (a name of QT_QPA_PLATFORM).
using PluginCheck = std::function<bool(const std::string& platform)>;
// The plugins installed with the toolkit, and those in the folders of QT_PLUGIN_PATH.
bool platform_plugin_installed(const Environment& environment, const std::string& platform);

// A platform that can be started, with the display connection that answered (held open, to be kept
// until the application object has connected), or none for a platform that needs none (offscreen,
// minimal …).
struct UsableDisplay {
  platform::DisplayConnection connection;
  std::string platform;
};

// The first of those platforms that can be started: its plugin is there and its X server or Wayland
// compositor accepts a connection, or it needs none. Otherwise why not, naming the display or the
// platform.
Result<UsableDisplay> check_display(const Environment& environment, const PluginCheck& plugin_installed);
// The same with the installed plugins.
Result<UsableDisplay> check_display(const Environment& environment);

// A usable display when a window shown now can be seen and dismissed by someone (a reachable display,
// not the offscreen or minimal platform); nothing otherwise.
std::optional<UsableDisplay> visible_display(const Environment& environment);

// The arguments of the application object: the program's own, and "-platform {name}" when the
// environment leaves the choice to the toolkit, so that it opens the platform that was checked. The
// texts live as long as the returned object.
class ApplicationArguments {
 public:
  ApplicationArguments(int argc, char** argv, const Environment& environment, const std::string& platform);
  ApplicationArguments(const ApplicationArguments&) = delete;
  ApplicationArguments& operator=(const ApplicationArguments&) = delete;
  int& argc() { return argc_; }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
  int argc_ = 0;
};

}  // namespace larkspan::ui::shell
