#pragma once
// Whether the toolkit can reach a display (or was told to draw offscreen), checked before the
// application object is made, which would end the process when it cannot.

#include <string>

namespace larkspan::ui::shell {

// True when QT_QPA_PLATFORM names a platform, or DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool display_available();

// True when a window shown now can be seen and dismissed by someone: a display, not the offscreen or
// minimal platform.
bool display_visible();

// The platform the toolkit will use, for messages ("offscreen", "xcb", "wayland" …), or empty.
std::string display_description();

}  // namespace larkspan::ui::shell
