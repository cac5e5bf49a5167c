/*
 * Writes a file under a random temporary name and gives it its final name only on publish. The
 * order is create, write_all, flush, publish: publish closes the file and flushes the directory
 * but not the file's data, so flush must come first if the contents are to be on disk. The rename
 * does not replace an existing entry. Until it succeeds, the PendingFile owns the temporary entry
 * and its destructor removes it.
 */
#include "platform/fileops_publish.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <utility>

#include "platform/fileops_commit.hpp"
#include "platform/os_error.hpp"

namespace larkspan::platform {
std::string random_temp_name() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string name(kTempPrefix);
  // Four draws of eight hex digits add 32 characters to the prefix, lowest four bits first: a draw
  // of 0x1A gives "a1000000".
  for (int i = 0; i < 4; ++i) {
    uint32_t bits = random();
    for (int j = 0; j < 8; ++j) {
      name += kHex[bits & 0xF];
      bits >>= 4;
    }
  }
  return name;
}

namespace {

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

Status ensure_child_directory(const DirHandle& dir, std::string_view name, mode_t mode) {
  if (!is_plain_name(name)) {
    return os_error(EINVAL);
  }
  const std::string child(name);
  if (::mkdirat(dir.fd(), child.c_str(), mode) != 0) {
    if (errno == EEXIST) {
      // An existing entry counts as success and keeps the permission bits it has.
      return {};
    }
    return last_os_error();
  }
  // The process umask may have narrowed the bits; set exactly what was asked.
  if (::fchmodat(dir.fd(), child.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0 && errno != EOPNOTSUPP) {
    return last_os_error();
  }
  return {};
}

Result<PendingFile> PendingFile::create(const DirHandle& dir, mode_t mode) {
  // The duplicate lets the pending file outlive the caller's handle, since both the rename and the
  // clean-up need the directory.
  UniqueFd dir_fd(::fcntl(dir.fd(), F_DUPFD_CLOEXEC, 0));
  if (!dir_fd.valid()) {
    return last_os_error();
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = random_temp_name();
    int fd;
    do {
      fd = ::openat(dir_fd.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == EEXIST) {
        // The name is taken, so another is drawn, for at most 16 attempts.
        continue;
      }
      return last_os_error();
    }
    UniqueFd file(fd);
    // From here `pending` owns both descriptors and the name, so each return below either hands it
    // on or cleans up.
    PendingFile pending(std::move(dir_fd), std::move(file), std::move(name));
    // The process umask may have narrowed the bits; set exactly what was asked.
    if (::fchmod(pending.file_.get(), mode) != 0) {
      return last_os_error();  // the pending file is removed on the way out
    }
    return pending;
  }
  return os_error(EEXIST);
}

// The source is marked as published, so its destructor does not unlink the entry that now belongs
// to the new object.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : dir_(std::move(other.dir_)),
      file_(std::move(other.file_)),
      temp_name_(std::move(other.temp_name_)),
      published_(std::exchange(other.published_, true)) {}

PendingFile::~PendingFile() {
  if (!published_ && dir_.valid() && !temp_name_.empty()) {
    file_.reset();
    ::unlinkat(dir_.get(), temp_name_.c_str(), 0);
  }
}

Status PendingFile::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(file_.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return last_os_error();
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

Status PendingFile::flush() {
  if (::fsync(file_.get()) != 0) {
    return last_os_error();
  }
  return {};
}

Result<bool> PendingFile::publish(std::string_view final_name) {
  if (published_) {
    return os_error(EINVAL);
  }
  if (!is_plain_name(final_name) || final_name.starts_with(kTempPrefix)) {
    return os_error(EINVAL);
  }
  // After an attempt that found the final name taken, the file is already closed, so a second call
  // with another name skips this step.
  if (file_.valid() && ::close(file_.release()) != 0) {
    return last_os_error();
  }
  Result<bool> renamed = rename_entry_no_replace(dir_.get(), temp_name_, dir_.get(), std::string(final_name));
  // The temporary entry is still there in both cases, and `published_` stays false so that the
  // destructor removes it.
  if (!renamed || !*renamed) {
    return renamed;
  }
  // Set before the directory flush because the temporary name is already gone: if the flush fails,
  // the caller gets an error although the file has its final name.
  published_ = true;
  if (::fsync(dir_.get()) != 0) {
    return last_os_error();
  }
  return true;
}

}  // namespace larkspan::platform
