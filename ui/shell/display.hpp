#pragma once
// The display the toolkit will open, checked before the application object is made: the toolkit
// ends the whole process (with its own message) when it cannot connect to it.

#include <string>
#include <vector>

#include "records/error.hpp"
#include "shell/data_dir.hpp"

namespace larkspan::ui::shell {

// The platforms the toolkit will try, in its order: the entries of QT_QPA_PLATFORM (each without its
// options), else its default: "xcb", or "wayland" in a Wayland session outside GNOME.
std::vector<std::string> display_platforms(const Environment& environment);

// Success when one of those platforms can be started: an X server or Wayland compositor that accepts
// a connection, or a platform that needs none (offscreen, minimal …). Otherwise why not, naming the
// display.
Status check_display(const Environment& environment);

// True when a window shown now can be seen and dismissed by someone: a reachable display, not the
// offscreen or minimal platform.
bool display_visible(const Environment& environment);

}  // namespace larkspan::ui::shell
