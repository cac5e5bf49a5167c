// Two starts of the real program on one data folder: the second is told that another Larkspan uses
// the folder and ends normally, leaving the first one running.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

extern char** environ;

namespace larkspan::ui::shell {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The program started with LARKSPAN_DATA set, its standard error going to a file.
class Program {
 public:
  Program(const fs::path& data, const fs::path& errors) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::strncmp(*entry, "LARKSPAN_DATA=", 14) != 0) environment.emplace_back(*entry);
    }
    environment.push_back("LARKSPAN_DATA=" + data.string());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = LARKSPAN_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    started_ = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (!started_ || ended_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

  bool started() const { return started_; }
  // Waits up to `limit` for the program to end; its exit status, or nothing when it did not end (or
  // was ended by a signal: -signal).
  std::optional<int> wait(std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }
  bool running() {
    int status = 0;
    return !ended_ && ::waitpid(pid_, &status, WNOHANG) == 0;
  }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
  bool ended_ = false;
};

// Whether some process holds an advisory lock (flock) on the file, as the kernel lists them.
bool flock_held(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, advisory, access, pid, device;
    fields >> number >> kind >> advisory >> access >> pid >> device;
    const auto inode_at = device.rfind(':');
    if (kind == "FLOCK" && inode_at != std::string::npos &&
        device.substr(inode_at + 1) == std::to_string(static_cast<unsigned long long>(st.st_ino))) {
      return true;
    }
  }
  return false;
}

TEST(SingleInstance, ASecondStartOnTheSameDataFolderIsToldAndEndsNormally) {
  testing::TempDir temp;
  const fs::path data = temp.mkdir("data");
  Program first(data, temp.path() / "first.err");
  ASSERT_TRUE(first.started());
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!flock_held(data / "larkspan.lock") && first.running() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(flock_held(data / "larkspan.lock")) << testing::read_file(temp.path() / "first.err");
  ASSERT_TRUE(first.running());

  Program second(data, temp.path() / "second.err");
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.wait(std::chrono::seconds(60)), std::optional<int>(0));
  EXPECT_EQ(testing::read_file(temp.path() / "second.err"),
            "无法启动：另一个 Larkspan 正在使用此数据目录：" + data.string() + "\n");
  EXPECT_TRUE(first.running()) << "the first one goes on";
}

}  // namespace
}  // namespace larkspan::ui::shell
