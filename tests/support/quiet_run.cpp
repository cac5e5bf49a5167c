/*
 * Starts programs with posix_spawnp, their output sent to /dev/null, and can wait for them.
 * start_quietly leaves the child to its caller, who has to reap it with waitpid; run_quietly does
 * so itself.
 */
#include "support/quiet_run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace larkspan::testing {

pid_t start_quietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  // The pointers lead into `args`, which must stay unchanged until the spawn is done.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return started == 0 ? pid : -1;
}

int run_quietly(std::vector<std::string> args) {
  const pid_t pid = start_quietly(std::move(args));
  if (pid < 0) return 127;
  int status = 0;
  // A signal handler may interrupt the wait; the child is still there then, so EINTR waits again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

}  // namespace larkspan::testing
