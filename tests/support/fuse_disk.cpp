#include "support/fuse_disk.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace larkspan::testing {
namespace {

namespace fs = std::filesystem;

// Runs a command (no shell) with its output discarded; its exit status, 127 when it could not start.
int run_quietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return 127;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::string command_text(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

}  // namespace

FuseDisk::FuseDisk(Kind kind) {
  const char* name = kind == Kind::Ntfs ? "NTFS (ntfs-3g)" : "exFAT (exfat-fuse)";
  if (::geteuid() != 0) {
    unavailable_ = std::string("mounting an ") + name + " loop image needs root";
    return;
  }
  for (const char* device : {"/dev/fuse", "/dev/loop-control"}) {
    if (::access(device, R_OK | W_OK) != 0) {
      unavailable_ = std::string("no usable ") + device + " for an " + name + " loop image";
      return;
    }
  }
  const fs::path image = temp_.path() / "disk.img";
  top_ = temp_.mkdir("mnt");
  {
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool sized = fd >= 0 && ::ftruncate(fd, 64 << 20) == 0;
    if (fd >= 0) ::close(fd);
    if (!sized) {
      unavailable_ = "cannot make the disk image";
      return;
    }
  }
  const std::vector<std::string> format = kind == Kind::Ntfs
                                              ? std::vector<std::string>{"mkntfs", "-F", "-Q", "-q", image}
                                              : std::vector<std::string>{"mkfs.exfat", image};
  const std::vector<std::string> mount = {"mount", "-t", kind == Kind::Ntfs ? "ntfs-3g" : "exfat-fuse", "-o", "loop",
                                          image,   top_};
  for (const std::vector<std::string>& step : {format, mount}) {
    if (const int status = run_quietly(step); status != 0) {
      unavailable_ = "\"" + command_text(step) + "\" failed (exit status " + std::to_string(status) + ")";
      return;
    }
  }
  mounted_ = true;
}

FuseDisk::~FuseDisk() {
  if (!mounted_) return;
  // The loop device goes with the mount (mount -o loop sets it to clear itself).
  if (run_quietly({"umount", top_}) != 0) run_quietly({"umount", "-l", top_});
}

}  // namespace larkspan::testing
