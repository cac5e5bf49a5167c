#pragma once
// Whether the graphical session named in the environment can be reached, asked before the toolkit
// tries: the toolkit ends the process when its display connection fails. The connection that answers
// is kept open until the toolkit has made its own: a virtual X server whose only client leaves resets
// itself and refuses the next connection for a moment.

#include <string>

#include "platform/unique_fd.hpp"
#include "records/error.hpp"

struct xcb_connection_t;

namespace larkspan::platform {

// An open connection to a display, closed when the object goes (or by close()); empty when made by
// default.
class DisplayConnection {
 public:
  DisplayConnection() = default;
  ~DisplayConnection() { close(); }
  DisplayConnection(DisplayConnection&& other) noexcept;
  DisplayConnection& operator=(DisplayConnection&& other) noexcept;
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;

  bool open() const { return x_ != nullptr || socket_.valid(); }
  void close();

 private:
  friend Result<DisplayConnection> connect_x_display(const std::string& display);
  friend Result<DisplayConnection> connect_wayland_display(const std::string& wayland_display,
                                                           const std::string& runtime_dir);
  xcb_connection_t* x_ = nullptr;
  UniqueFd socket_;
};

// Connects to the X server named by `display` (a DISPLAY value) with the same library and
// authorisation the toolkit uses. The error names the display and why.
Result<DisplayConnection> connect_x_display(const std::string& display);

// Connects to the Wayland compositor's socket named by `wayland_display` (a WAYLAND_DISPLAY value,
// relative to `runtime_dir` unless it is an absolute path).
Result<DisplayConnection> connect_wayland_display(const std::string& wayland_display, const std::string& runtime_dir);

}  // namespace larkspan::platform
