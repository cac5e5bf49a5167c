#pragma once
// Finds byte-identical pack and mod files among the indexed items: same size first, then the same
// full-file BLAKE3 digest. Strictly read-only; a file that changes while it is checked is left out.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "duplicates/duplicate_events.hpp"
#include "records/item.hpp"

namespace larkspan::duplicates {

struct DuplicateGroup {
  std::string digest;  // 64 lower-case hexadecimal characters
  std::vector<records::Item> members;
  uint64_t file_size = 0;
};

struct DuplicateScan {
  std::vector<DuplicateGroup> groups;  // by size, then digest
  std::vector<std::string> notes;      // "{path}：{reason}" per candidate left out
  uint64_t files_hashed = 0;
  uint64_t bytes_hashed = 0;
  bool cancelled = false;
};

inline constexpr size_t kReadChunk = 262144;
// Hashing progress goes out at most this often (its last state always).
inline constexpr std::chrono::milliseconds kHashProgressInterval{200};

DuplicateScan find_duplicates(const std::vector<records::Item>& items, const std::atomic<bool>& cancel,
                              const DuplicateEventSender& events);

// The standard unkeyed BLAKE3 digest as lower-case hexadecimal.
std::string blake3_hex(const void* data, size_t size);

}  // namespace larkspan::duplicates
