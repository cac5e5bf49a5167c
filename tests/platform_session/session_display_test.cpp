// Whether a display can be reached is asked without the toolkit, which ends the process when it
// cannot connect.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/session_display.hpp"
#include "platform/unique_fd.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::platform {
namespace {

// A display number with no X server behind it.
std::string unused_x_display() {
  for (int number = 1000; number < 2000; ++number) {
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) return ":" + std::to_string(number);
  }
  return ":1999";
}

TEST(SessionDisplay, AnXDisplayWithoutAServerIsRefusedByName) {
  for (const std::string& display : {unused_x_display(), std::string("no-such-host.invalid:0"), std::string("::")}) {
    auto reached = connect_x_display(display);
    ASSERT_FALSE(reached.ok()) << display;
    EXPECT_EQ(reached.error().message(), "无法连接图形显示 DISPLAY=" + display);
    EXPECT_NE(reached.error().cause(), nullptr);
  }
}

// A virtual X server of its own for the length of one test.
class VirtualXServer {
 public:
  VirtualXServer() : display_(unused_x_display()) {
    const std::string program = "/usr/bin/Xvfb";
    if (::access(program.c_str(), X_OK) != 0) return;
    const std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
    std::vector<std::string> args = {program, display_, "-nolisten", "tcp", "-screen", "0", "640x480x24"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    for (int waited = 0; pid_ > 0 && waited < 100 && !std::filesystem::exists(socket); ++waited) ::usleep(100000);
    started_ = pid_ > 0 && std::filesystem::exists(socket);
  }
  ~VirtualXServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  VirtualXServer(const VirtualXServer&) = delete;
  VirtualXServer& operator=(const VirtualXServer&) = delete;

  bool started() const { return started_; }
  const std::string& display() const { return display_; }

 private:
  std::string display_;
  pid_t pid_ = -1;
  bool started_ = false;
};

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
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_TRUE(listener.valid());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener.get(), 4), 0);

  auto held = connect_wayland_display("wayland-test", runtime.path().string());
  ASSERT_TRUE(held.ok());
  EXPECT_TRUE(held.value().open());
  EXPECT_TRUE(connect_wayland_display(socket_path.string(), "").ok()) << "an absolute name needs no runtime folder";

  struct Case {
    std::string name;
    std::string runtime_dir;
  };
  const Case refused[] = {
      {"wayland-none", runtime.path().string()},  // nobody there
      {"wayland-test", ""},                       // relative, and no runtime folder to find it in
      {std::string(200, 'w'), runtime.path().string()},  // longer than a socket path can be
  };
  for (const Case& c : refused) {
    auto reached = connect_wayland_display(c.name, c.runtime_dir);
    ASSERT_FALSE(reached.ok()) << c.name;
    EXPECT_EQ(reached.error().message(), "无法连接图形显示 WAYLAND_DISPLAY=" + c.name);
  }
  listener.reset();
  std::filesystem::remove(socket_path);
  EXPECT_FALSE(connect_wayland_display("wayland-test", runtime.path().string()).ok()) << "the compositor has gone";
}

}  // namespace
}  // namespace larkspan::platform
