#include "platform/fileops_mounts.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/os_error.hpp"

namespace larkspan::platform {
namespace {

constexpr uint32_t kFuseType = 0x65735546;

constexpr std::array<uint32_t, 15> kRemoteTypes = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    kFuseType,
    0x01021997,  // 9P
    0x5346414F,  // AFS
    0x6B414653,  // AFS (kernel client)
    0x00C36400,  // Ceph
    0x73757245,  // Coda
    0x564C,      // NCP
    0x20030528,  // OrangeFS
    0x0BD00BD0,  // Lustre
    0x013111A8,  // IBRIX
    0x19830326,  // FhGFS / BeeGFS
};

// True when the file says 1; false when it says anything else or cannot be read.
bool says_removable(const std::filesystem::path& file) {
  std::ifstream in(file);
  char c = 0;
  return in.get(c) && c == '1';
}

struct Place {
  dev_t dev = 0;
  uint64_t mount_id = 0;
  bool has_mount_id = false;
};

Result<Place> place_of(const std::filesystem::path& path) {
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_MNT_ID, &sx) != 0) {
    return last_os_error();
  }
  Place place;
  place.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  place.has_mount_id = (sx.stx_mask & STATX_MNT_ID) != 0;
  place.mount_id = sx.stx_mnt_id;
  return place;
}

bool same_mount(const Place& a, const Place& b) {
  if (a.dev != b.dev) return false;
  // Without mount ids (older kernels) a bind mount of the same device cannot be told apart.
  if (a.has_mount_id && b.has_mount_id) return a.mount_id == b.mount_id;
  return true;
}

}  // namespace

bool is_network_or_fuse_type(int64_t fs_type) {
  const auto type = static_cast<uint32_t>(fs_type);
  for (uint32_t remote : kRemoteTypes) {
    if (type == remote) return true;
  }
  return false;
}

bool is_remote_file_system(int64_t fs_type, dev_t dev) {
  if (static_cast<uint32_t>(fs_type) == kFuseType && major(dev) != 0) return false;
  return is_network_or_fuse_type(fs_type);
}

bool is_removable_device(dev_t dev, const std::filesystem::path& sys_dev_block) {
  const std::filesystem::path entry = sys_dev_block / (std::to_string(major(dev)) + ":" + std::to_string(minor(dev)));
  std::error_code ec;
  // The entry links to the device's folder; a partition's folder lies inside its disk's folder.
  const std::filesystem::path device = std::filesystem::canonical(entry, ec);
  if (ec) return false;
  if (std::filesystem::exists(device / "removable", ec)) return says_removable(device / "removable");
  if (std::filesystem::exists(device / "partition", ec)) return says_removable(device.parent_path() / "removable");
  return false;
}

Result<bool> is_local_fixed(int fd, dev_t dev) {
  struct statfs fs {};
  int rc;
  do {
    rc = ::fstatfs(fd, &fs);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return last_os_error();
  if (is_remote_file_system(static_cast<int64_t>(fs.f_type), dev)) return false;
  return !is_removable_device(dev);
}

Result<std::filesystem::path> mount_top(const std::filesystem::path& path) {
  Result<Place> own = place_of(path);
  if (!own) return own.error();
  std::filesystem::path top = path;
  while (top.has_relative_path()) {
    std::filesystem::path parent = top.parent_path();
    Result<Place> above = place_of(parent);
    if (!above) return above.error();
    if (!same_mount(*own, *above)) break;
    top = std::move(parent);
  }
  return top;
}

}  // namespace larkspan::platform
