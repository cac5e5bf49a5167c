#pragma once
// What kind of storage a file lives on: the local-disk test that recycling requires (network file
// systems, user-space ones without a disk, and removable drives, are refused) and the top directory of the mount
// that holds a path.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

#include "records/error.hpp"

namespace larkspan::platform {

// Whether a statfs file-system type is a network or user-space one (NFS, SMB/CIFS, SMB2, FUSE, 9P,
// AFS, Ceph, Coda, NCP, OrangeFS, Lustre).
bool is_network_or_fuse_type(int64_t fs_type);

// Whether a file system of statfs type `fs_type` whose objects have st_dev `dev` is served over a
// network or by a program without a disk: a network type, or FUSE without a block device (sshfs and
// the like). FUSE on a block device (fuseblk: NTFS through ntfs-3g, exFAT) is a local disk; its
// objects carry the device's number, where other FUSE mounts carry an anonymous one (major 0).
bool is_remote_file_system(int64_t fs_type, dev_t dev);

// Whether the block device `dev` is removable: <sys_dev_block>/<major>:<minor>/removable says 1, or,
// for a partition, the same file of its parent disk. A device with no entry (tmpfs, overlay, btrfs
// subvolumes...) is not removable.
bool is_removable_device(dev_t dev, const std::filesystem::path& sys_dev_block = "/sys/dev/block");

// Whether the object open as `fd` (an O_PATH descriptor will do) lies on a local, fixed file system:
// neither a remote file system (above) nor a removable device. `dev` is its st_dev.
Result<bool> is_local_fixed(int fd, dev_t dev);

// The top directory of the mount holding `path` (a canonical path without links): the highest of the
// path and its ancestors that lies in the same mount as the path.
Result<std::filesystem::path> mount_top(const std::filesystem::path& path);

}  // namespace larkspan::platform
