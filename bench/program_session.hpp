#pragma once
// The real program started as a child process on a data folder, driven through its test hook (see
// ui/shell/test_hook.hpp): the frames it shows, with their row count, scroll position and busy flag,
// and the key and wheel events the bench gives it. Its memory is read from /proc.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace program_session {

using Clock = std::chrono::steady_clock;

struct Frame {
  Clock::time_point at;
  int rows = -1;
  double content_y = 0;
  bool busy = false;
};

inline double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

class Session {
 public:
  // Starts `program` with the data folder and the given platform ("offscreen" or "xcb").
  Session(const std::filesystem::path& program, const std::filesystem::path& data, const std::string& platform) {
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    fd_ = fds[0];
    const int child_end = fds[1];
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      const std::size_t eq = entry.find('=');
      if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    env["LARKSPAN_DATA"] = data.string();
    env["QT_QPA_PLATFORM"] = platform;
    // Offscreen has no graphics context: Qt Quick draws with its software renderer there. On a display
    // the program chooses its renderer itself.
    if (platform == "offscreen") {
      env["QT_QUICK_BACKEND"] = "software";
    } else {
      env.erase("QT_QUICK_BACKEND");
    }
    env["LARKSPAN_TEST_HOOK_FD"] = "3";
    std::vector<std::string> entries;
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files, child_end, 3);  // dup2 clears close-on-exec
    started_ = Clock::now();
    const int spawned = ::posix_spawn(&pid_, path.c_str(), &files, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    ::close(child_end);
    if (spawned != 0) pid_ = -1;
  }

  ~Session() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool ok() const { return pid_ > 0 && fd_ >= 0; }
  Clock::time_point started() const { return started_; }
  const Frame& last_frame() const { return last_; }

  // The next frame shown, or nothing within the time.
  std::optional<Frame> next_frame(std::chrono::milliseconds limit) {
    const Clock::time_point until = Clock::now() + limit;
    for (;;) {
      std::optional<std::string> line = next_line(until);
      if (!line) return std::nullopt;
      if (line->rfind("frame ", 0) != 0) continue;
      std::istringstream words(line->substr(6));
      long long ns = 0;
      Frame frame;
      int busy = 0;
      words >> ns >> frame.rows >> frame.content_y >> busy;
      frame.busy = busy != 0;
      frame.at = Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns)));
      last_ = frame;
      return frame;
    }
  }

  // The first frame that satisfies `wanted`, or nothing within the time.
  template <class Wanted>
  std::optional<Frame> frame_where(Wanted wanted, std::chrono::milliseconds limit) {
    const Clock::time_point until = Clock::now() + limit;
    while (Clock::now() < until) {
      auto frame = next_frame(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
      if (!frame) return std::nullopt;
      if (wanted(*frame)) return frame;
    }
    return std::nullopt;
  }

  // Reads frames until none came for `quiet`; false when that took longer than `limit`.
  bool settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    const Clock::time_point until = Clock::now() + limit;
    while (Clock::now() < until) {
      if (!next_frame(quiet)) return true;
    }
    return false;
  }

  void send(const std::string& command) {
    const std::string line = command + "\n";
    std::size_t written = 0;
    while (written < line.size()) {
      const ssize_t n = ::write(fd_, line.data() + written, line.size() - written);
      if (n <= 0) return;
      written += static_cast<std::size_t>(n);
    }
  }

  // A key press and release; `text` is what the key types (may be empty).
  void key(int key, int modifiers, const std::string& text) {
    std::string hex;
    for (unsigned char c : text) {
      static const char digits[] = "0123456789abcdef";
      hex += digits[c >> 4];
      hex += digits[c & 15];
    }
    send("key " + std::to_string(key) + " " + std::to_string(modifiers) + " " + (hex.empty() ? "-" : hex));
  }

  void wheel(double x, double y, int delta) {
    std::ostringstream line;
    line << "wheel " << x << ' ' << y << ' ' << delta;
    send(line.str());
  }

  // The content list's centre in the window, or nothing.
  std::optional<std::pair<double, double>> list_centre(std::chrono::milliseconds limit) {
    send("locate");
    const Clock::time_point until = Clock::now() + limit;
    for (;;) {
      std::optional<std::string> line = next_line(until);
      if (!line) return std::nullopt;
      if (line->rfind("list ", 0) != 0) continue;
      std::istringstream words(line->substr(5));
      double x = 0, y = 0, w = 0, h = 0;
      if (!(words >> x >> y >> w >> h)) return std::nullopt;
      return std::pair(x + w / 2, y + h / 2);
    }
  }

  // A field of /proc/<pid>/status in MiB ("VmRSS", "VmHWM"), or -1.
  double memory_mib(const std::string& field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    }
    return -1;
  }

  // Closes the window as its close button does and waits for the program to end; false when it did
  // not end in time or not with status 0.
  bool close(std::chrono::milliseconds limit) {
    send("close");
    const Clock::time_point until = Clock::now() + limit;
    while (Clock::now() < until) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
      // Drain what it still writes, so it never blocks on a full socket.
      (void)next_line(Clock::now() + std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  std::optional<std::string> next_line(Clock::time_point until) {
    for (;;) {
      const std::size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left));
      if (ready <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;  // the program has gone
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  int fd_ = -1;
  pid_t pid_ = -1;
  Clock::time_point started_;
  std::string buffer_;
  Frame last_;
};

}  // namespace program_session
