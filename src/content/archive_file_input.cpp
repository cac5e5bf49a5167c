/*
 * Serves archive bytes from an owned file descriptor with positioned reads, which leave the
 * descriptor's file offset alone. Each request is checked against the recorded size and then read
 * in pieces until it is filled or fails.
 */
#include "content/archive_file_input.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/os_error.hpp"

namespace larkspan::content {
namespace {

class FileInput final : public ArchiveInput {
 public:
  FileInput(platform::UniqueFd fd, uint64_t size) : fd_(std::move(fd)), size_(size) {}
  uint64_t size() const override { return size_; }
  Status read_at(uint64_t offset, char* out, size_t length) const override {
    if (offset > size_ || length > size_ - offset) {
      return Error("read past the end of the archive");
    }
    while (length > 0) {
      const ssize_t got = ::pread(fd_.get(), out, length, static_cast<off_t>(offset));
      if (got < 0) {
        // A signal interrupted the call before any byte was read, so the same range is asked for
        // again.
        if (errno == EINTR) {
          continue;
        }
        return platform::last_os_error();
      }
      // Zero means end of file, although the range lies within the recorded size.
      if (got == 0) {
        return Error("the archive became shorter while it was read");
      }
      out += got;
      length -= static_cast<size_t>(got);
      offset += static_cast<uint64_t>(got);
    }
    return {};
  }

 private:
  platform::UniqueFd fd_;
  uint64_t size_;
};

}  // namespace

std::unique_ptr<ArchiveInput> file_input(platform::UniqueFd fd, uint64_t size) {
  return std::make_unique<FileInput>(std::move(fd), size);
}

}  // namespace larkspan::content
