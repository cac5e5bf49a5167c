/*
 * Locates and unpacks single zip entries through an input that is read at explicit offsets.
 * open_entry checks the local header and returns where the data starts; read_content takes that
 * offset and chooses the stored or the deflated path. Both paths hold the output to the caller's
 * limit and run verify_complete on content they read whole. Content cut off by the limit comes
 * back as a success without that check, so the caller has to look at the size.
 */
#include "content/zip_archive.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "content/zip_format.hpp"

namespace larkspan::content {
namespace {

constexpr size_t kChunk = 64 * 1024;

uint32_t crc_update(uint32_t crc, const char* data, size_t length) {
  while (length > 0) {
    // zlib takes the length as a uInt, which may be narrower than size_t, so the data goes in
    // pieces of at most 1 GiB; 5 GiB take five calls, each continuing from the last checksum.
    const auto piece = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
    crc = static_cast<uint32_t>(::crc32(crc, reinterpret_cast<const Bytef*>(data), piece));
    data += piece;
    length -= piece;
  }
  return crc;
}

Status verify_complete(const ZipEntry& entry, const std::string& content) {
  // The length is compared first, which spares the checksum pass when it already differs.
  if (content.size() != entry.uncompressed_size) {
    return Error("entry length " + std::to_string(content.size()) + " differs from the declared " +
                 std::to_string(entry.uncompressed_size) + " bytes");
  }
  if (crc_update(0, content.data(), content.size()) != entry.crc32) {
    return Error("CRC-32 mismatch");
  }
  return {};
}

// Frees the decoder on every way out of read_deflated. `ready` is set only after the start
// succeeded, so inflateEnd never sees a stream that was not set up.
struct InflateStream {
  z_stream zs{};
  bool ready = false;
  ~InflateStream() {
    if (ready) {
      inflateEnd(&zs);
    }
  }
};

}  // namespace

ZipArchive::ZipArchive(std::unique_ptr<ArchiveInput> input, std::vector<ZipEntry> entries, EntryIndex index,
                       uint64_t data_end)
    : input_(std::move(input)), entries_(std::move(entries)), index_(std::move(index)), data_end_(data_end) {}

// The index maps a name to a position in entries_. The pointer refers to an element of that
// vector, so it must not outlive the archive.
const ZipEntry* ZipArchive::find(std::string_view name) const {
  const auto it = index_.find(name);
  return it == index_.end() ? nullptr : &entries_[it->second];
}

Result<uint64_t> ZipArchive::open_entry(const ZipEntry& entry) const {
  if (entry.encrypted()) {
    return Error("entry is encrypted");
  }
  if (entry.method != zip::kMethodStored && entry.method != zip::kMethodDeflated) {
    return Error("unsupported compression method " + std::to_string(entry.method));
  }
  // The first test keeps the subtraction in the second from wrapping below zero.
  if (entry.local_header_offset > data_end_ || data_end_ - entry.local_header_offset < zip::kLocalHeaderSize) {
    return Error("local header lies outside the archive's data");
  }
  std::array<char, zip::kLocalHeaderSize> header{};
  if (Status read = input_->read_at(entry.local_header_offset, header.data(), header.size()); !read) {
    return read.error();
  }
  if (zip::le32(header.data()) != zip::kLocalSignature) {
    return Error("bad local header signature");
  }
  // The lengths of the name and the extra field come from the local header, because the central
  // directory's copy of the extra field can differ. With a 30-byte header at 100, a name of 8 and
  // an extra field of 4, the data starts at 142.
  const uint64_t data_offset = entry.local_header_offset + zip::kLocalHeaderSize + zip::le16(header.data() + 26) +
                               zip::le16(header.data() + 28);
  // Subtracting after the first test avoids adding compressed_size to the offset, a sum that could
  // overflow.
  if (data_offset > data_end_ || entry.compressed_size > data_end_ - data_offset) {
    return Error("entry data runs past the start of the central directory");
  }
  return data_offset;
}

Result<std::string> ZipArchive::read_content(const ZipEntry& entry, uint64_t data_offset, uint64_t limit) const {
  if (entry.method == zip::kMethodStored) {
    return read_stored(entry, data_offset, limit);
  }
  return read_deflated(entry, data_offset, limit);
}

Result<std::string> ZipArchive::read_stored(const ZipEntry& entry, uint64_t data_offset, uint64_t limit) const {
  const uint64_t length = std::min(entry.compressed_size, limit);
  std::string content;
  content.resize(static_cast<size_t>(length));
  if (length > 0) {
    if (Status read = input_->read_at(data_offset, content.data(), content.size()); !read) {
      return read.error();
    }
  }
  // An entry of exactly `limit` bytes was read whole and is verified; a longer one is only a
  // prefix, whose length and CRC could not match.
  if (entry.compressed_size <= limit) {
    if (Status ok = verify_complete(entry, content); !ok) {
      return ok.error();
    }
  }
  return content;
}

Result<std::string> ZipArchive::read_deflated(const ZipEntry& entry, uint64_t data_offset, uint64_t limit) const {
  InflateStream stream;
  // Negative window bits select raw deflate, since zip entries carry no zlib header or trailer.
  if (inflateInit2(&stream.zs, -MAX_WBITS) != Z_OK) {
    return Error("cannot start the deflate decoder");
  }
  stream.ready = true;

  std::string content;
  // Capped by the limit, so a large declared size alone does not reserve more than the caller
  // allows.
  content.reserve(static_cast<size_t>(std::min(entry.uncompressed_size, limit)));
  std::string in(kChunk, '\0');
  std::string out(kChunk, '\0');
  uint64_t input_left = entry.compressed_size;
  uint64_t input_pos = data_offset;

  while (true) {
    // Refills only when the decoder has used up the last piece, as reading earlier would overwrite
    // input it still needs.
    if (stream.zs.avail_in == 0 && input_left > 0) {
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(input_left, kChunk));
      if (Status read = input_->read_at(input_pos, in.data(), piece); !read) {
        return read.error();
      }
      input_pos += piece;
      input_left -= piece;
      stream.zs.next_in = reinterpret_cast<Bytef*>(in.data());
      stream.zs.avail_in = static_cast<uInt>(piece);
    }
    stream.zs.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.zs.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&stream.zs, Z_NO_FLUSH);
    const size_t produced = out.size() - stream.zs.avail_out;
    // Cannot wrap, because the append below never takes content beyond the limit. With a limit of
    // 100000 and 65536 bytes held, the room is 34464.
    const uint64_t room = limit - content.size();
    const bool cut = produced > room;
    content.append(out.data(), static_cast<size_t>(std::min<uint64_t>(produced, room)));
    if (cut || (content.size() == limit && rc != Z_STREAM_END)) {
      return content;  // the limit is reached before the end; the caller refuses the size
    }
    if (rc == Z_STREAM_END) {
      break;
    }
    // The output buffer is empty at each call and the input was refilled if bytes remained, so no
    // progress means that the input ran out before the end of the stream.
    if (rc == Z_BUF_ERROR) {
      return Error("deflate data ends early");
    }
    if (rc != Z_OK) {
      // zlib may leave msg null, as when it asks for a preset dictionary, so the code number
      // stands in.
      return Error(std::string("deflate data is corrupt: ") +
                   (stream.zs.msg != nullptr ? std::string(stream.zs.msg) : "error " + std::to_string(rc)));
    }
  }
  // Reached only after the decoder saw the end of the stream, with the content within the limit.
  if (Status ok = verify_complete(entry, content); !ok) {
    return ok.error();
  }
  return content;
}

}  // namespace larkspan::content
