/*
 * Drives an interactive child over two pipes, one feeding its standard input and one collecting
 * its output and errors. The output is read up to the prompt, the wanted number is looked up in
 * the text so far, the reply is written, and the rest is read to its end. A child that was started
 * is reaped on the way out, after a kill when a wait ran out or the reply could not be written.
 */
#include "support/trash_restore.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

namespace larkspan::testing {
namespace {

constexpr const char* kPrompt = "What file to restore";
// Limits a single wait for output, in milliseconds; each chunk that arrives starts it anew.
constexpr int kWaitMs = 30000;

// Owns one descriptor. -1 means none, so after an early reset the destructor has nothing left to
// close.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Reads from `fd` into `out` until `until` shows in it (when not empty) or the end of the output.
// False when nothing came for a long time.
bool read_until(int fd, std::string& out, const std::string& until) {
  char buffer[4096];
  while (until.empty() || out.find(until) == std::string::npos) {
    pollfd waiting{fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, kWaitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // The end of the output also counts as success, so the caller has to check for the text
    // itself.
    if (got <= 0) return true;
    out.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

// The number of the first list line ("%4d <date> <time> <original path>") naming `original`.
int index_of(const std::string& listing, const std::string& original) {
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    // The line must end in a space and the whole path: for /a/b, a line ending in /x/a/b does not
    // match.
    if (line.size() <= original.size() || line.compare(line.size() - original.size(), original.size(), original) != 0 ||
        line[line.size() - original.size() - 1] != ' ') {
      continue;
    }
    try {
      size_t used = 0;
      // stoi skips the leading blanks and counts them in `used`: for "   3 2024-..." it is 4, the
      // place of the next space.
      const int number = std::stoi(line, &used);
      if (used > 0 && line[used] == ' ') return number;
    } catch (const std::exception&) {
    }
  }
  return -1;
}

}  // namespace

TrashRestoreRun run_trash_restore(const std::filesystem::path& folder, const std::filesystem::path& original) {
  TrashRestoreRun run;
  int to_child[2];
  int from_child[2];
  // O_CLOEXEC keeps the original pipe ends out of the child; the dup2 copies made below stay open
  // in it.
  if (::pipe2(to_child, O_CLOEXEC) != 0) {
    run.output = std::string("pipe: ") + std::strerror(errno);
    return run;
  }
  Fd child_in(to_child[0]);
  Fd answer(to_child[1]);
  if (::pipe2(from_child, O_CLOEXEC) != 0) {
    run.output = std::string("pipe: ") + std::strerror(errno);
    return run;
  }
  Fd listing(from_child[0]);
  Fd child_out(from_child[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, child_in.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, child_out.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, child_out.get(), 2);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::string program = "trash-restore";
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copies of the child's ends: with the write end still open here, the
  // output would never reach its end.
  child_in.reset();
  child_out.reset();
  if (spawned != 0) {
    run.output = std::string("trash-restore could not be started: ") + std::strerror(spawned);
    return run;
  }
  run.started = true;

  bool answered_in_time = read_until(listing.get(), run.output, kPrompt);
  if (answered_in_time && run.output.find(kPrompt) != std::string::npos) {
    run.chosen = index_of(run.output, original.string());
    const std::string reply = run.chosen >= 0 ? std::to_string(run.chosen) + "\n" : "\n";
    answered_in_time = ::write(answer.get(), reply.data(), reply.size()) == static_cast<ssize_t>(reply.size());
  }
  // Closing the input gives a child that reads on an end of file instead of an endless wait.
  answer.reset();
  if (answered_in_time) answered_in_time = read_until(listing.get(), run.output, "");
  if (!answered_in_time) {
    ::kill(pid, SIGKILL);
    run.output += "\n(trash-restore did not finish and was stopped)";
  }
  int status = 0;
  pid_t waited = -1;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // A child ended by a signal gives 128 plus its number, so 137 after SIGKILL (9).
  if (waited == pid) run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace larkspan::testing
