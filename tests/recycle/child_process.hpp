#pragma once
// Other processes for the lock and mount tests: a child that holds a record lock the way the game's
// Java runtime does (classic fcntl locks, owned by the process), a child that only tries one, and a
// child that runs a piece of test code in its own mount namespace.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace larkspan::testing {

// A child process holding an exclusive fcntl lock over the whole file until this object goes away.
class ForeignLock {
 public:
  explicit ForeignLock(const std::filesystem::path& file);
  ~ForeignLock();
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;

  // Whether the child got its lock.
  bool held() const { return held_; }
  // Ends the child (and with it its lock).
  void release();

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  bool held_ = false;
};

enum class ProbeResult { Taken, Busy, Failed };

// Whether another process could take an exclusive lock on the byte range [start, start + length)
// of the file (length 0: to the end), as the game would on opening the world.
ProbeResult foreign_exclusive_probe(const std::filesystem::path& file, off_t start = 0, off_t length = 0);

// Runs `body` in a child process that then ends with status 0; returns the child's exit status (-1
// when it did not exit normally).
int run_in_child(const std::function<void()>& body);

// Runs `body` in a child process that has its own mount namespace; returns what it returned, or
// "unshare: ..." when the namespace could not be made.
std::string run_in_mount_namespace(const std::function<std::string()>& body);

}  // namespace larkspan::testing
