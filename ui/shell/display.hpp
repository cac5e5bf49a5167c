#pragma once
// The display the toolkit will open, checked before the application object is made: the toolkit
// ends the whole process (with its own message) when it cannot connect to it.

#include <optional>
#include <string>
#include <vector>

#include "platform/session_display.hpp"
#include "records/error.hpp"
#include "shell/data_dir.hpp"

namespace larkspan::ui::shell {

// The platforms the toolkit will try, in its order: the entries of QT_QPA_PLATFORM (each without its
// options), else its default: "xcb", or "wayland" in a Wayland session outside GNOME.
std::vector<std::string> display_platforms(const Environment& environment);

// Success when one of those platforms can be started: an X server or Wayland compositor that accepts
// a connection (held open, to be kept until the application object has connected), or a platform
// that needs none (offscreen, minimal …; nothing held). Otherwise why not, naming the display.
Result<platform::DisplayConnection> check_display(const Environment& environment);

// A held connection to the display when a window shown now can be seen and dismissed by someone (a
// reachable display, not the offscreen or minimal platform); nothing otherwise.
std::optional<platform::DisplayConnection> visible_display(const Environment& environment);

}  // namespace larkspan::ui::shell
