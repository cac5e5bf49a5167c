#pragma once
// The bytes of an archive, read at arbitrary offsets: an open file, or a buffer in memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "records/error.hpp"

namespace larkspan::content {

class ArchiveInput {
 public:
  virtual ~ArchiveInput() = default;
  // The length in bytes, fixed when the input was opened.
  virtual uint64_t size() const = 0;
  // Reads exactly `length` bytes starting at `offset`; a short read is an error.
  virtual Status read_at(uint64_t offset, char* out, size_t length) const = 0;
};

// An input over bytes already in memory.
std::unique_ptr<ArchiveInput> memory_input(std::string bytes);

}  // namespace larkspan::content
