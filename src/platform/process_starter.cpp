/*
 * Checks a request, describes the child's descriptors, directory, session and signals in two
 * posix_spawn objects, then spawns the program and hands its pid to a ChildProcess, which does the
 * reaping. A step that fails returns its system error at once, before a child exists. The starter
 * keeps no state between calls, so one shared instance is enough.
 */
#include "platform/process_starter.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/os_error.hpp"
#include "platform/process_child.hpp"

extern char** environ;

namespace larkspan::platform {
namespace {

// Remembers whether initialisation worked, so the destructor destroys only an initialised object;
// a copy would destroy the same one twice.
class FileActions {
 public:
  FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  ~FileActions() {
    if (ok_) {
      ::posix_spawn_file_actions_destroy(&actions_);
    }
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attr_) == 0; }
  ~SpawnAttributes() {
    if (ok_) {
      ::posix_spawnattr_destroy(&attr_);
    }
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  bool ok() const { return ok_; }
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_{};
  bool ok_ = false;
};

// C strings end at the first NUL: an argument "a\0b" would reach the program as "a", so start()
// refuses it.
bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

class SystemProcessStarter final : public ProcessStarter {
 public:
  Result<std::unique_ptr<StartedProcess>> start(const ProcessSpec& request) override {
    const std::string& program = request.program.native();
    const std::string& working_dir = request.working_dir.native();
    if (!request.program.is_absolute() || working_dir.empty() || holds_nul(program) || holds_nul(working_dir)) {
      return os_error(EINVAL);
    }
    for (const std::string& arg : request.args) {
      if (holds_nul(arg)) {
        return os_error(EINVAL);
      }
    }

    FileActions actions;
    SpawnAttributes attributes;
    if (!actions.ok() || !attributes.ok()) {
      return os_error(ENOMEM);
    }
    // The child performs these actions in the order they are added. The open replaces descriptor
    // 0, and closing starts at 2 + 1 = 3, which keeps 0, 1 and 2.
    int rc = ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (rc == 0) {
      rc = ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
    }
    if (rc == 0) {
      rc = ::posix_spawn_file_actions_addchdir_np(actions.get(), working_dir.c_str());
    }
    // These calls return the error number itself, so rc is reported, not errno.
    if (rc != 0) {
      return os_error(rc);
    }

    sigset_t empty_mask;
    sigemptyset(&empty_mask);
    sigset_t all_default;
    sigfillset(&all_default);
    // The actions of SIGKILL and SIGSTOP cannot be changed.
    sigdelset(&all_default, SIGKILL);
    sigdelset(&all_default, SIGSTOP);
    // The mask and the default set below take effect only with their flags. Without them the child
    // would inherit the caller's blocked and ignored signals.
    rc = ::posix_spawnattr_setflags(attributes.get(),
                                    POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc == 0) {
      rc = ::posix_spawnattr_setsigmask(attributes.get(), &empty_mask);
    }
    if (rc == 0) {
      rc = ::posix_spawnattr_setsigdefault(attributes.get(), &all_default);
    }
    if (rc != 0) {
      return os_error(rc);
    }

    std::vector<char*> argv;
    // Two extra slots: the program as argv[0] and the closing null, so three arguments need five.
    argv.reserve(request.args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : request.args) {
      argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn, not posix_spawnp: the path is used as it stands, and a file the system
    // cannot execute is an error here rather than something handed to a shell.
    rc = ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
    if (rc != 0) {
      return os_error(rc);
    }
    return std::unique_ptr<StartedProcess>(std::make_unique<ChildProcess>(pid));
  }
};

}  // namespace

ProcessStarter& system_process_starter() {
  static SystemProcessStarter starter;
  return starter;
}

}  // namespace larkspan::platform
