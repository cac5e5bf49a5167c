/*
 * Opens an X or Wayland connection and hands it back as a DisplayConnection holding just one of
 * its two handles. A failure becomes an Error that names the display and wraps the cause.
 * Ownership moves with the object: close() releases whichever handle is held, and both move
 * assignment and the destructor go through it.
 */
#include "platform/session_display.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>
#include <utility>

#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"

namespace larkspan::platform {

namespace {

std::string x_connection_problem(int code) {
  switch (code) {
    case XCB_CONN_ERROR: return "连接被拒绝或中断（服务器不存在、未运行或拒绝授权）";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "服务器不支持所需的扩展";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "内存不足";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "请求过长";
    case XCB_CONN_CLOSED_PARSE_ERR: return "显示名称无法解析";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "显示名称指向不存在的屏幕";
    default: return "错误代码 " + std::to_string(code);
  }
}

}  // namespace

// The source is left with a null x_, so its destructor cannot disconnect the connection that moved
// here.
DisplayConnection::DisplayConnection(DisplayConnection&& other) noexcept
    : x_(std::exchange(other.x_, nullptr)), socket_(std::move(other.socket_)) {}

DisplayConnection& DisplayConnection::operator=(DisplayConnection&& other) noexcept {
  // Without this check, assigning an object to itself would close its own connection.
  if (this != &other) {
    close();
    x_ = std::exchange(other.x_, nullptr);
    socket_ = std::move(other.socket_);
  }
  return *this;
}

void DisplayConnection::close() {
  // x_ is nulled as it is passed on, so a second close() does not disconnect again.
  if (x_ != nullptr) xcb_disconnect(std::exchange(x_, nullptr));
  socket_.reset();
}

Result<DisplayConnection> connect_x_display(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  // xcb_connect never returns null; a failed connection is an object that reports its error.
  const int problem = xcb_connection_has_error(connection);
  if (problem != 0) {
    // A failed connection object must still be released.
    xcb_disconnect(connection);
    return Error("无法连接图形显示 DISPLAY=" + display, Error(x_connection_problem(problem)));
  }
  DisplayConnection held;
  held.x_ = connection;
  return held;
}

Result<DisplayConnection> connect_wayland_display(const std::string& wayland_display, const std::string& runtime_dir) {
  std::string path = wayland_display;
  // A relative "wayland-0" with runtime_dir "/run/user/1000" gives "/run/user/1000/wayland-0".
  if (path.empty() || path.front() != '/') {
    if (runtime_dir.empty()) {
      return Error("无法连接图形显示 WAYLAND_DISPLAY=" + wayland_display, Error("XDG_RUNTIME_DIR 未设置"));
    }
    path = runtime_dir + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the closing NUL: with its 108 bytes on Linux, the longest path
  // accepted is 107.
  if (path.size() >= sizeof address.sun_path) {
    return Error("无法连接图形显示 WAYLAND_DISPLAY=" + wayland_display, Error("套接字路径过长：" + path));
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return Error("无法连接图形显示 WAYLAND_DISPLAY=" + wayland_display, last_os_error());
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return Error("无法连接图形显示 WAYLAND_DISPLAY=" + wayland_display, Error(path, last_os_error()));
  }
  DisplayConnection held;
  held.socket_ = std::move(socket);
  return held;
}

}  // namespace larkspan::platform
