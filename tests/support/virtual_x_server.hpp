#pragma once
// A virtual X server (Xvfb) of its own for the length of one test, on a display number nobody uses.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/quiet_run.hpp"

namespace larkspan::testing {

// A display number with no X server behind it.
inline std::string unused_x_display() {
  for (int number = 1000; number < 2000; ++number) {
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) return ":" + std::to_string(number);
  }
  return ":1999";
}

// A virtual X server of its own for the length of one test.
class VirtualXServer {
 public:
  VirtualXServer() : display_(unused_x_display()) {
    const std::string program = "/usr/bin/Xvfb";
    if (::access(program.c_str(), X_OK) != 0) return;
    const std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
    pid_ = start_quietly({program, display_, "-nolisten", "tcp", "-screen", "0", "640x480x24"});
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

}  // namespace larkspan::testing
