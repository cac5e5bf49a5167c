/*
 * Makes a 64 MiB image file in a temp folder, formats it and mounts it through a loop device. The
 * constructor stops at the first step that fails and stores the reason instead of throwing, so
 * callers must check unavailable() before using top(), which may already be set when the mount
 * failed.
 */
#include "support/fuse_disk.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "support/quiet_run.hpp"

namespace larkspan::testing {
namespace {

namespace fs = std::filesystem;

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
    // ftruncate sets the size without writing data, so the image takes up disk space only as it is
    // filled.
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
  // Formatting has to succeed before the mount is tried.
  for (const std::vector<std::string>& step : {format, mount}) {
    if (const int status = run_quietly(step); status != 0) {
      unavailable_ = "\"" + command_text(step) + "\" failed (exit status " + std::to_string(status) + ")";
      return;
    }
  }
  mounted_ = true;
}

// This body runs before temp_ is destroyed, so the disk is detached before its folder and image
// go. If the plain unmount fails, "-l" detaches it lazily.
FuseDisk::~FuseDisk() {
  if (!mounted_) return;
  // The loop device goes with the mount (mount -o loop sets it to clear itself).
  if (run_quietly({"umount", top_}) != 0) run_quietly({"umount", "-l", top_});
}

}  // namespace larkspan::testing
