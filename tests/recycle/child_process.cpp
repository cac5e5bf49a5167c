/*
 * Forks children that take fcntl locks or run test code, and reports back through pipes and exit
 * statuses. Separate processes are needed because such locks never conflict within one process.
 * The children leave through _exit, which skips the exit handlers and stream buffers inherited
 * from the test.
 */
#include "recycle/child_process.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace larkspan::testing {
namespace {

void write_text(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Reads until every write end of the pipe is closed, so the parent must close its own copy first
// or this never returns.
std::string read_all(int fd) {
  std::string text;
  char buffer[512];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

int wait_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ForeignLock::ForeignLock(const std::filesystem::path& file) {
  int ready[2];
  int hold[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  if (::pipe2(hold, O_CLOEXEC) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(ready[0]);
    ::close(hold[1]);
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    // The zeroed start and length make the lock cover the whole file, and F_SETLK fails at once
    // instead of waiting.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool ok = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0;
    write_text(ready[1], ok ? "1" : "0");
    ::close(ready[1]);
    // Blocks until the parent closes its end of `hold`; the read then returns 0, the child exits
    // and its lock goes with it.
    char c;
    while (::read(hold[0], &c, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(hold[0]);
  release_fd_ = hold[1];
  held_ = pid_ > 0 && read_all(ready[0]) == "1";
  ::close(ready[0]);
}

void ForeignLock::release() {
  if (release_fd_ >= 0) {
    ::close(release_fd_);
    release_fd_ = -1;
  }
  if (pid_ > 0) {
    wait_child(pid_);
    pid_ = -1;
  }
}

ForeignLock::~ForeignLock() { release(); }

ProbeResult foreign_exclusive_probe(const std::filesystem::path& file, off_t start, off_t length) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) ::_exit(2);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    // Exit status 0 means taken, 1 held by another process, 2 any other failure.
    if (::fcntl(fd, F_SETLK, &lock) == 0) ::_exit(0);
    ::_exit(errno == EAGAIN || errno == EACCES ? 1 : 2);
  }
  if (pid < 0) return ProbeResult::Failed;
  switch (wait_child(pid)) {
    case 0: return ProbeResult::Taken;
    case 1: return ProbeResult::Busy;
    default: return ProbeResult::Failed;
  }
}

int run_in_child(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  return wait_child(pid);
}

std::string run_in_mount_namespace(const std::function<std::string()>& body) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return "pipe failed";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    std::string result;
    // Making every mount private keeps what `body` mounts from spreading to the parent's
    // namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      result = std::string("unshare: ") + std::strerror(errno);
    } else {
      result = body();
    }
    write_text(out[1], result);
    ::_exit(0);
  }
  ::close(out[1]);
  // Read before waiting: a child whose result overfills the pipe could not finish otherwise.
  std::string result = pid > 0 ? read_all(out[0]) : "fork failed";
  ::close(out[0]);
  if (pid > 0) wait_child(pid);
  return result;
}

}  // namespace larkspan::testing
