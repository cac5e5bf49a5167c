// Whether a display can be reached is asked without the toolkit, which ends the process when it
// cannot connect.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/session_display.hpp"
#include "platform/unique_fd.hpp"
#include "support/temp_dir.hpp"
#include "support/virtual_x_server.hpp"

namespace larkspan::platform {
namespace {

using testing::unused_x_display;
using testing::VirtualXServer;

TEST(SessionDisplay, AnXDisplayWithoutAServerIsRefusedByName) {
  // A display number nobody serves, a host under the reserved .invalid domain that never resolves,
  // and a text without a display number. All three give the same message with the display as it
  // was given, and the underlying reason stays available as the cause.
  for (const std::string& display : {unused_x_display(), std::string("no-such-host.invalid:0"), std::string("::")}) {
    auto reached = connect_x_display(display);
    ASSERT_FALSE(reached.ok()) << display;
    EXPECT_EQ(reached.error().message(), "无法连接图形显示 DISPLAY=" + display);
    EXPECT_NE(reached.error().cause(), nullptr);
  }
}

TEST(SessionDisplay, AnXDisplayWithAServerIsReached) {
  VirtualXServer server;
  if (!server.started()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  auto reached = connect_x_display(server.display());
  ASSERT_TRUE(reached.ok()) << reached.error().chain();
  EXPECT_TRUE(reached.value().open()) << "held until the toolkit has connected";
  // A second client while the first is held: the server has not reset in between.
  auto second = connect_x_display(server.display());
  EXPECT_TRUE(second.ok());
  reached.value().close();
  EXPECT_FALSE(reached.value().open());
}

TEST(SessionDisplay, AWaylandSocketIsReachedOnlyWhileSomeoneListens) {
  testing::TempDir runtime;
  const std::filesystem::path socket_path = runtime.path() / "wayland-test";
  // A bare listening socket takes the place of a compositor. No Wayland message is exchanged, so
  // being reached means no more than that the connection was accepted by the system.
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_TRUE(listener.valid());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure is zeroed and one byte is held back, so the path stays terminated even if it had
  // to be cut.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Nothing here calls accept. Connections complete in the kernel's queue, and a backlog of 4 has
  // room for the two made below.
  ASSERT_EQ(::listen(listener.get(), 4), 0);

  auto held = connect_wayland_display("wayland-test", runtime.path().string());
  ASSERT_TRUE(held.ok());
  EXPECT_TRUE(held.value().open());
  EXPECT_TRUE(connect_wayland_display(socket_path.string(), "").ok()) << "an absolute name needs no runtime folder";

  struct Case {
    std::string name;
    std::string runtime_dir;
  };
  // A socket path on Linux has 108 bytes including its terminator, so a name of 200 letters cannot
  // fit whatever the folder.
  const Case refused[] = {
      {"wayland-none", runtime.path().string()},         // nobody there
      {"wayland-test", ""},                              // relative, and no runtime folder to find it in
      {std::string(200, 'w'), runtime.path().string()},  // longer than a socket path can be
  };
  for (const Case& c : refused) {
    auto reached = connect_wayland_display(c.name, c.runtime_dir);
    ASSERT_FALSE(reached.ok()) << c.name;
    // The message carries the name as given, not the path joined from it.
    EXPECT_EQ(reached.error().message(), "无法连接图形显示 WAYLAND_DISPLAY=" + c.name);
  }
  // Closing the descriptor leaves the socket file on disk, so the file is removed as well and the
  // last attempt finds no such path.
  listener.reset();
  std::filesystem::remove(socket_path);
  EXPECT_FALSE(connect_wayland_display("wayland-test", runtime.path().string()).ok()) << "the compositor has gone";
}

}  // namespace
}  // namespace larkspan::platform
