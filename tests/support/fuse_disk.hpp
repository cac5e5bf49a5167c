#pragma once
// A small disk image of a file system that Linux serves through FUSE on a block device (NTFS through
// ntfs-3g, exFAT through exfat-fuse), formatted and mounted on a loop device for the length of a test.
// Mounting needs root, /dev/fuse, loop devices and the file system's tools; where any is missing the
// disk says why, for the test to skip with that reason.

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace larkspan::testing {

class FuseDisk {
 public:
  enum class Kind { Ntfs, Exfat };

  explicit FuseDisk(Kind kind);
  ~FuseDisk();
  FuseDisk(const FuseDisk&) = delete;
  FuseDisk& operator=(const FuseDisk&) = delete;

  // Empty when the disk is mounted; otherwise why not.
  const std::string& unavailable() const { return unavailable_; }
  // The mount's top directory.
  const std::filesystem::path& top() const { return top_; }

 private:
  TempDir temp_;
  std::filesystem::path top_;
  std::string unavailable_;
  bool mounted_ = false;
};

}  // namespace larkspan::testing
