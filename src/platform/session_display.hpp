#pragma once
// Whether the graphical session named in the environment can be reached, asked before the toolkit
// tries: the toolkit ends the process when its display connection fails.

#include <string>

#include "records/error.hpp"

namespace larkspan::platform {

// Connects to the X server named by `display` (a DISPLAY value) with the same library and
// authorisation the toolkit uses, and disconnects again. The error names the display and why.
Status probe_x_display(const std::string& display);

// Connects to the Wayland compositor's socket named by `wayland_display` (a WAYLAND_DISPLAY value,
// relative to `runtime_dir` unless it is an absolute path) and closes it again.
Status probe_wayland_display(const std::string& wayland_display, const std::string& runtime_dir);

}  // namespace larkspan::platform
