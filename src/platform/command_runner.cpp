/*
 * Starts a program with posix_spawnp and polls for its end until a time limit. The arguments are
 * checked and converted before the spawn, so a bad vector starts no process. A child that ends in
 * time is reaped by the polling loop, a slower one by a detached thread.
 */
#include "platform/command_runner.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/os_error.hpp"

extern char** environ;

namespace larkspan::platform {

namespace {

// Copying is deleted because a copy's destructor would destroy the same actions a second time.
struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};

// Exit code 3 gives 3; death by signal 9 gives 128 + 9 = 137, the same as a program that exits
// with 137 itself.
int status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 1;
}

}  // namespace

Result<int> run_command(const std::vector<std::string>& argv, std::chrono::milliseconds wait_limit) {
  if (argv.empty()) return os_error(EINVAL);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) {
    // C strings end at the first NUL, so such an argument would reach the program cut short.
    if (arg.find('\0') != std::string::npos) return os_error(EINVAL);
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);

  SpawnActions files;
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&files.actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  posix_spawn_file_actions_addclosefrom_np(&files.actions, 3);
#endif

  pid_t pid = 0;
  // The error number comes back as the return value, not through errno.
  const int spawned = ::posix_spawnp(&pid, args[0], &files.actions, nullptr, args.data(), environ);
  if (spawned != 0) return os_error(spawned);

  const auto deadline = std::chrono::steady_clock::now() + wait_limit;
  for (;;) {
    int wait_status = 0;
    // Asked before the deadline is looked at, so even a limit of 0 gets one look at the child; 0
    // means it still runs.
    const pid_t done = ::waitpid(pid, &wait_status, WNOHANG);
    if (done == pid) return status_of(wait_status);
    if (done < 0 && errno != EINTR) return last_os_error();
    if (std::chrono::steady_clock::now() >= deadline) {
      // Still running (a file manager that stays in the foreground): let it be, but reap it when it ends.
      try {
        std::thread([pid] {
          int ignored = 0;
          while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
          }
        }).detach();
      } catch (const std::system_error&) {
        // No thread to spare: the finished program stays a zombie until the process ends.
      }
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace larkspan::platform
