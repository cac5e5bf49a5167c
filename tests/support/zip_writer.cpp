/*
 * Lays out a ZIP archive in one string: prefix, local records with their data, central directory,
 * the optional ZIP64 end record and locator, end record, comment and trailing bytes. One pass over
 * the entries writes the local records to the output and collects the central ones in a second
 * string, which is appended once the last entry is out. Override fields change only the numbers
 * written, not the data or the real positions they stand for.
 */
#include "support/zip_writer.hpp"

#include "support/gzip.hpp"

namespace larkspan::testing {
namespace {

// Low byte first: 0x0403 goes out as 03 04. Higher bits are dropped.
void put16(std::string& out, uint64_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, uint64_t v) {
  put16(out, v & 0xFFFF);
  put16(out, (v >> 16) & 0xFFFF);
}
void put64(std::string& out, uint64_t v) {
  put32(out, v & 0xFFFFFFFFu);
  put32(out, v >> 32);
}

}  // namespace

ZipWriter& ZipWriter::add(ZipEntrySpec entry) {
  entries_.push_back(std::move(entry));
  return *this;
}

ZipWriter& ZipWriter::add(std::string name, std::string data, bool deflate) {
  ZipEntrySpec entry;
  entry.name = std::move(name);
  entry.data = std::move(data);
  entry.deflate = deflate;
  return add(std::move(entry));
}

std::string ZipWriter::build() const {
  std::string out = prefix;
  std::string directory;
  for (const ZipEntrySpec& e : entries_) {
    // Counted from the start of the output, prefix included: behind a 10-byte prefix the first
    // entry is at 10.
    const uint64_t offset = out.size();
    const std::string stored = e.deflate ? deflate_raw(e.data) : e.data;
    // Taken over the plain data, also when the entry is deflated.
    const uint32_t crc = e.crc.value_or(crc32_of(e.data));
    const uint16_t method = e.method.value_or(e.deflate ? 8 : 0);
    const uint64_t compressed = e.compressed_size.value_or(stored.size());
    const uint64_t uncompressed = e.uncompressed_size.value_or(e.data.size());
    // All ones in a 32-bit field sends a reader to the ZIP64 extra field for the real value.
    const auto narrow = [&](uint64_t v) -> uint64_t { return e.zip64_sizes ? 0xFFFFFFFFu : v; };

    put32(out, 0x04034B50);
    put16(out, 20);
    put16(out, e.flags);
    put16(out, method);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, crc);
    put32(out, narrow(compressed));
    put32(out, narrow(uncompressed));
    put16(out, e.name.size());
    put16(out, 0);
    out += e.name;
    out += stored;

    std::string extra;
    if (e.zip64_sizes) {
      put16(extra, 0x0001);
      // The length of the three 8-byte values that follow, in the order the format fixes.
      put16(extra, 24);
      put64(extra, uncompressed);
      put64(extra, compressed);
      put64(extra, offset);
    }
    extra += e.central_extra;
    put32(directory, 0x02014B50);
    put16(directory, 0x031E);
    put16(directory, 20);
    put16(directory, e.flags);
    put16(directory, method);
    put16(directory, 0);
    put16(directory, 0x21);
    put32(directory, crc);
    put32(directory, narrow(compressed));
    put32(directory, narrow(uncompressed));
    put16(directory, e.name.size());
    put16(directory, extra.size());
    put16(directory, 0);
    put16(directory, e.disk_start);
    put16(directory, 0);
    put32(directory, e.external_attributes);
    put32(directory, narrow(offset));
    directory += e.name;
    directory += extra;
  }
  const uint64_t directory_offset = out.size();
  out += directory;

  if (zip64) {
    const uint64_t record_offset = out.size();
    put32(out, 0x06064B50);
    // The bytes of the record after this field: 2 + 2 + 4 + 4 and four times 8.
    put64(out, 44);
    put16(out, 0x031E);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    // Falls back to the overridden total before the real count, so setting only the total keeps
    // both numbers equal; they differ when this one is set too.
    put64(out, zip64_disk_entries.value_or(zip64_total_entries.value_or(entries_.size())));
    put64(out, zip64_total_entries.value_or(entries_.size()));
    put64(out, directory.size());
    put64(out, directory_offset);
    out += std::string(zip64_gap, '\0');
    put32(out, 0x07064B50);
    put32(out, zip64_locator_disk);
    put64(out, zip64_record_offset.value_or(record_offset));
    put32(out, zip64_locator_disks);
  }

  // The field has 16 bits: 70000 entries are written as 0xFFFF.
  const uint64_t count = entries_.size() > 0xFFFF ? 0xFFFF : entries_.size();
  put32(out, 0x06054B50);
  put16(out, end_disk.value_or(0));
  put16(out, end_directory_disk.value_or(0));
  // An override wins over the ZIP64 marker, so an archive can hold both a ZIP64 record and plain
  // numbers that contradict it.
  put16(out, end_disk_entries.value_or(end_total_entries.value_or(zip64 ? 0xFFFF : count)));
  put16(out, end_total_entries.value_or(zip64 ? 0xFFFF : count));
  put32(out, end_directory_size.value_or(zip64 ? 0xFFFFFFFFu : directory.size()));
  put32(out, end_directory_offset.value_or(zip64 ? 0xFFFFFFFFu : directory_offset));
  put16(out, comment.size());
  out += comment;
  out += trailing;
  return out;
}

}  // namespace larkspan::testing
