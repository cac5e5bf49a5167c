#pragma once
// A ZIP archive whose central directory has passed the structure check: its entries, a lookup by
// exact name, and streaming of stored and deflated content with a CRC-32 check at the end.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/archive_input.hpp"
#include "records/error.hpp"

namespace larkspan::content {

struct ZipEntry {
  std::string name;  // raw bytes as stored
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  uint64_t local_header_offset = 0;
  uint32_t external_attributes = 0;

  bool encrypted() const { return (flags & 1u) != 0; }
  bool is_directory() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
  // The high 16 bits of the external attributes are a Unix mode of type symbolic link.
  bool is_link() const { return ((external_attributes >> 16) & 0xF000u) == 0xA000u; }
};

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using EntryIndex = std::unordered_map<std::string, size_t, NameHash, std::equal_to<>>;

class ZipArchive {
 public:
  // `data_end` is where entry data must end: the start of the central directory.
  ZipArchive(std::unique_ptr<ArchiveInput> input, std::vector<ZipEntry> entries, EntryIndex index, uint64_t data_end);
  ZipArchive(ZipArchive&&) noexcept = default;
  ZipArchive& operator=(ZipArchive&&) noexcept = default;
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  const std::vector<ZipEntry>& entries() const { return entries_; }
  // The entry with exactly this name (byte for byte, case-sensitive), or null.
  const ZipEntry* find(std::string_view name) const;

  // Reads the entry's local header and returns where its data begins. Fails for a bad local header,
  // data outside the archive's data area, an encrypted entry or a method other than stored/deflated.
  Result<uint64_t> open_entry(const ZipEntry& entry) const;

  // Streams the entry's content from `data_offset` (as open_entry returned) and returns at most
  // `limit` bytes. When the whole content fits, its length and CRC-32 are checked against the
  // central directory. The output buffer is reserved at min(declared size, limit).
  Result<std::string> read_content(const ZipEntry& entry, uint64_t data_offset, uint64_t limit) const;

 private:
  Result<std::string> read_stored(const ZipEntry& entry, uint64_t data_offset, uint64_t limit) const;
  Result<std::string> read_deflated(const ZipEntry& entry, uint64_t data_offset, uint64_t limit) const;

  std::unique_ptr<ArchiveInput> input_;
  std::vector<ZipEntry> entries_;
  EntryIndex index_;
  uint64_t data_end_ = 0;
};

}  // namespace larkspan::content
