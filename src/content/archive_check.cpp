/*
 * Validates the directory of a ZIP container and builds the entry list and name index that a
 * ZipArchive works with. It first searches the file's tail for the end record, follows a ZIP64
 * locator if one stands before it, and derives where the central directory lies. Then it loads
 * that directory into memory and walks its records one after another, refusing the archive at the
 * first structural fault. Positions and lengths from the file are compared with known bounds
 * before they are used to read.
 */
#include "content/archive_check.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "content/zip_format.hpp"

namespace larkspan::content {
namespace {

Error text(std::string_view message) { return Error(std::string(message)); }

// Where the central directory lies according to the end records; required_end is the offset at
// which it must stop.
struct DirectoryPlace {
  uint64_t entries = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
  uint64_t required_end = 0;
};

// Finds the end record in the tail: the last position whose signature matches and whose comment
// length reaches exactly to the end of the file.
std::optional<size_t> find_end_record(const std::string& tail) {
  // The body first sees p = tail.size() - kEndRecordSize, the last place a whole record fits, and
  // then moves towards 0. In a 100-byte tail with a 22-byte record that is 78, where the comment
  // length must be 0; at 70 it must be 8. The caller guarantees a tail of at least one record,
  // which keeps the subtraction from wrapping.
  for (size_t p = tail.size() - zip::kEndRecordSize + 1; p-- > 0;) {
    if (zip::le32(tail.data() + p) == zip::kEndSignature &&
        zip::le16(tail.data() + p + 20) == tail.size() - p - zip::kEndRecordSize) {
      return p;
    }
  }
  return std::nullopt;
}

Result<DirectoryPlace> locate_directory(const ArchiveInput& input) {
  const uint64_t file_size = input.size();
  if (file_size < zip::kEndRecordSize) {
    return text(archive_text::kEndMissing);
  }
  // The end record can be followed only by its comment, so it starts no further from the end than
  // this.
  const uint64_t tail_length = std::min<uint64_t>(file_size, zip::kEndRecordSize + zip::kMaxCommentLength);
  std::string tail(static_cast<size_t>(tail_length), '\0');
  if (Status read = input.read_at(file_size - tail_length, tail.data(), tail.size()); !read) {
    return read.error();
  }
  const std::optional<size_t> found = find_end_record(tail);
  if (!found) {
    return text(archive_text::kEndDamaged);
  }
  const char* end = tail.data() + *found;
  const uint64_t end_offset = file_size - tail_length + *found;
  if (zip::le16(end + 4) != 0 || zip::le16(end + 6) != 0) {
    return text(archive_text::kSplit);
  }

  std::array<char, zip::kZip64LocatorSize> locator{};
  bool zip64 = false;
  // A ZIP64 locator stands directly before the end record; a file with too little room there
  // cannot have one.
  if (end_offset >= zip::kZip64LocatorSize) {
    if (Status read = input.read_at(end_offset - zip::kZip64LocatorSize, locator.data(), locator.size()); !read) {
      return read.error();
    }
    zip64 = zip::le32(locator.data()) == zip::kZip64LocatorSignature;
  }

  DirectoryPlace place;
  if (zip64) {
    if (zip::le32(locator.data() + 4) != 0 || zip::le32(locator.data() + 16) != 1) {
      return text(archive_text::kSplitZip64);
    }
    const uint64_t locator_offset = end_offset - zip::kZip64LocatorSize;
    const uint64_t record_offset = zip::le64(locator.data() + 8);
    // The first test keeps the addition in the second from wrapping past UINT64_MAX.
    if (record_offset > UINT64_MAX - zip::kZip64EndReadSize || record_offset + zip::kZip64EndReadSize > locator_offset) {
      return text(archive_text::kZip64OutOfRange);
    }
    std::array<char, zip::kZip64EndReadSize> record{};
    if (Status read = input.read_at(record_offset, record.data(), record.size()); !read) {
      return read.error();
    }
    const uint64_t rest = zip::le64(record.data() + 4);
    const uint64_t disk_entries = zip::le64(record.data() + 24);
    const uint64_t total_entries = zip::le64(record.data() + 32);
    // The stored size leaves out the record's first 12 bytes, so a minimal 56-byte record says 44.
    // At offset 1000 such a record must meet the locator at 1056 exactly.
    const bool sizes_fit = rest >= 44 && rest <= 4096 && record_offset + 12 + rest == locator_offset;
    if (zip::le32(record.data()) != zip::kZip64EndSignature || !sizes_fit || zip::le32(record.data() + 16) != 0 ||
        zip::le32(record.data() + 20) != 0 || disk_entries != total_entries) {
      return text(archive_text::kZip64Damaged);
    }
    if (total_entries > zip::kMaxEntries) {
      return text(archive_text::kOverLimit);
    }
    place.entries = total_entries;
    place.size = zip::le64(record.data() + 40);
    place.offset = zip::le64(record.data() + 48);
    place.required_end = record_offset;
  } else {
    const uint16_t disk_entries = zip::le16(end + 8);
    const uint16_t total_entries = zip::le16(end + 10);
    const uint32_t size = zip::le32(end + 12);
    const uint32_t offset = zip::le32(end + 16);
    // All-ones values mean that the real number is in a ZIP64 record, and on this branch no
    // locator was found.
    if (offset == 0xFFFFFFFFu || size == 0xFFFFFFFFu || total_entries == 0xFFFFu || disk_entries != total_entries) {
      return text(archive_text::kCountOrZip64Missing);
    }
    if (total_entries > zip::kMaxEntries) {
      return text(archive_text::kOverLimit);
    }
    place.entries = total_entries;
    place.size = size;
    place.offset = offset;
    place.required_end = end_offset;
  }
  // The size is bounded before the caller allocates a buffer of that length.
  if (place.size > zip::kMaxDirectoryBytes) {
    return text(archive_text::kOverLimit);
  }
  // The directory must touch the record that follows it: with offset 500 and size 300, that record
  // has to start at 800.
  if (place.offset > UINT64_MAX - place.size || place.offset + place.size != place.required_end) {
    return text(archive_text::kDirectoryRange);
  }
  return place;
}

// Fills the sizes and the offset that a record marks as stored in its ZIP64 extra field.
Status apply_zip64_extra(std::string_view extra, ZipEntry& entry) {
  const bool need_uncompressed = entry.uncompressed_size == 0xFFFFFFFFu;
  const bool need_compressed = entry.compressed_size == 0xFFFFFFFFu;
  const bool need_offset = entry.local_header_offset == 0xFFFFFFFFu;
  if (!need_uncompressed && !need_compressed && !need_offset) {
    return {};
  }
  size_t pos = 0;
  // pos never passes extra.size(), so the unsigned subtraction cannot wrap.
  while (extra.size() - pos >= 4) {
    const uint16_t id = zip::le16(extra.data() + pos);
    const uint16_t length = zip::le16(extra.data() + pos + 2);
    pos += 4;
    if (length > extra.size() - pos) {
      break;
    }
    if (id == 0x0001) {
      // The field holds just the marked values, in the fixed order used below. With the compressed
      // size and the offset marked, 16 bytes are needed: the size at 0 and the offset at 8.
      const size_t needed = 8u * (need_uncompressed + need_compressed + need_offset);
      if (length < needed) {
        return Error("ZIP64 extra field too short for entry " + entry.name);
      }
      const char* field = extra.data() + pos;
      if (need_uncompressed) {
        entry.uncompressed_size = zip::le64(field);
        field += 8;
      }
      if (need_compressed) {
        entry.compressed_size = zip::le64(field);
        field += 8;
      }
      if (need_offset) {
        entry.local_header_offset = zip::le64(field);
      }
      return {};
    }
    pos += length;
  }
  return Error("ZIP64 extra field missing for entry " + entry.name);
}

}  // namespace

Result<ZipArchive> check_zip_structure(std::unique_ptr<ArchiveInput> input) {
  Result<DirectoryPlace> located = locate_directory(*input);
  if (!located) {
    return located.error();
  }
  const DirectoryPlace place = *located;

  std::string directory(static_cast<size_t>(place.size), '\0');
  if (place.size > 0) {
    if (Status read = input->read_at(place.offset, directory.data(), directory.size()); !read) {
      return read.error();
    }
  }

  std::vector<ZipEntry> entries;
  // The entry count is only a claim, so the reservation is also limited by how many records the
  // directory bytes could hold.
  entries.reserve(static_cast<size_t>(std::min<uint64_t>(place.entries, directory.size() / zip::kCentralHeaderSize)));
  EntryIndex index;
  index.reserve(entries.capacity());
  // The first problem the archive reader has with a record that passed the check; reported only
  // after the whole directory has passed.
  std::optional<Error> reader_error;

  size_t pos = 0;
  for (uint64_t i = 0; i < place.entries; ++i) {
    if (directory.size() - pos < zip::kCentralHeaderSize) {
      return text(archive_text::kRecordIncomplete);
    }
    const char* record = directory.data() + pos;
    if (zip::le32(record) != zip::kCentralSignature) {
      return text(archive_text::kRecordDamaged);
    }
    const uint16_t name_length = zip::le16(record + 28);
    const uint16_t extra_length = zip::le16(record + 30);
    const uint16_t comment_length = zip::le16(record + 32);
    const size_t record_length = zip::kCentralHeaderSize + name_length + extra_length + comment_length;
    if (record_length > directory.size() - pos) {
      return text(archive_text::kRecordOutOfRange);
    }
    const std::string_view name(record + zip::kCentralHeaderSize, name_length);
    if (!zip::is_safe_stored_name(name)) {
      return text(archive_text::kUnsafeName);
    }
    if (index.find(name) != index.end()) {
      return text(archive_text::kDuplicateName);
    }
    if (zip::le16(record + 34) != 0) {
      return text(archive_text::kOtherDisk);
    }
    const uint16_t flags = zip::le16(record + 8);
    if ((flags & 1u) != 0) {
      return text(archive_text::kEncrypted);
    }
    const uint32_t external = zip::le32(record + 38);
    if (zip::is_link_attributes(external)) {
      return text(archive_text::kLinkEntry);
    }

    ZipEntry entry;
    entry.name = std::string(name);
    entry.flags = flags;
    entry.method = zip::le16(record + 10);
    entry.crc32 = zip::le32(record + 16);
    entry.compressed_size = zip::le32(record + 20);
    entry.uncompressed_size = zip::le32(record + 24);
    entry.local_header_offset = zip::le32(record + 42);
    entry.external_attributes = external;
    // After the first reader error later extra fields are skipped, but the structural checks go
    // on, so a structural fault further on is the one reported.
    if (!reader_error) {
      const std::string_view extra(record + zip::kCentralHeaderSize + name_length, extra_length);
      if (Status filled = apply_zip64_extra(extra, entry); !filled) {
        reader_error = filled.error();
      }
    }
    // The index stores the position the entry is about to take, and the name has to be used here,
    // before the entry is moved away.
    index.emplace(entry.name, entries.size());
    entries.push_back(std::move(entry));
    pos += record_length;
  }
  // The counted records must use up the directory; bytes left over mean that count and length
  // disagree.
  if (pos != directory.size()) {
    return text(archive_text::kCountOrLength);
  }
  if (reader_error) {
    return Error(std::string(archive_text::kReaderFailed), *reader_error);
  }
  return ZipArchive(std::move(input), std::move(entries), std::move(index), place.offset);
}

}  // namespace larkspan::content
