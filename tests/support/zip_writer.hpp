#pragma once
// A small ZIP writer for tests: builds archives in memory, including deliberately malformed ones
// (wrong counts, trailing data, split or inconsistent ZIP64 records, unsafe names, link entries).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace larkspan::testing {

struct ZipEntrySpec {
  std::string name;
  std::string data;
  bool deflate = false;
  uint16_t flags = 0;
  uint32_t external_attributes = 0;
  uint16_t disk_start = 0;
  std::optional<uint16_t> method;             // written instead of 0 / 8
  std::optional<uint32_t> crc;                // written instead of the real CRC-32
  std::optional<uint64_t> uncompressed_size;  // declared instead of the real size
  std::optional<uint64_t> compressed_size;    // declared instead of the real size
  std::string central_extra;                  // extra field of the central record
  bool zip64_sizes = false;                   // sizes and offset as 0xFFFFFFFF with a ZIP64 extra field
};

class ZipWriter {
 public:
  ZipWriter& add(ZipEntrySpec entry);
  ZipWriter& add(std::string name, std::string data, bool deflate = false);

  // Bytes in front of the first local header (like a self-extracting stub).
  std::string prefix;
  std::string comment;
  // Bytes after the end record.
  std::string trailing;

  // Write the ZIP64 end record and locator.
  bool zip64 = false;
  uint32_t zip64_locator_disks = 1;
  uint32_t zip64_locator_disk = 0;
  uint64_t zip64_gap = 0;                       // bytes between the ZIP64 end record and the locator
  std::optional<uint64_t> zip64_record_offset;  // written in the locator instead of the real one
  std::optional<uint64_t> zip64_total_entries;
  std::optional<uint64_t> zip64_disk_entries;

  // End record fields written instead of the real ones.
  std::optional<uint16_t> end_disk;
  std::optional<uint16_t> end_directory_disk;
  std::optional<uint16_t> end_disk_entries;
  std::optional<uint16_t> end_total_entries;
  std::optional<uint32_t> end_directory_size;
  std::optional<uint32_t> end_directory_offset;

  std::string build() const;

 private:
  std::vector<ZipEntrySpec> entries_;
};

}  // namespace larkspan::testing
