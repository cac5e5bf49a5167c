/*
 * Inflates one gzip member held in memory by calling zlib in rounds, each filling a fixed scratch
 * buffer whose bytes are then copied to the result, until the member ends, the limit is reached or
 * an error stops it.
 */
#include "content/level_gzip.hpp"

#include <zlib.h>

#include <algorithm>

namespace larkspan::content {
namespace {

constexpr size_t kChunk = 64 * 1024;

struct GzipStream {
  z_stream zs{};
  // Set only after inflateInit2 succeeds, so the destructor never ends a stream that was not
  // started.
  bool ready = false;
  ~GzipStream() {
    if (ready) {
      inflateEnd(&zs);
    }
  }
};

}  // namespace

Result<std::string> gunzip_limited(std::string_view compressed, size_t limit) {
  GzipStream stream;
  // 16 + window bits: a gzip header and trailer (with its CRC-32 and length) are expected.
  if (inflateInit2(&stream.zs, 16 + MAX_WBITS) != Z_OK) {
    return Error("cannot start the gzip decoder");
  }
  stream.ready = true;
  const char* next = compressed.data();
  size_t input_left = compressed.size();
  std::string output;
  std::string buffer(kChunk, '\0');
  while (true) {
    if (stream.zs.avail_in == 0 && input_left > 0) {
      // avail_in is a 32-bit count on common platforms, so larger input is fed in pieces of at
      // most 1 GiB.
      const size_t piece = std::min<size_t>(input_left, 1u << 30);
      stream.zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
      stream.zs.avail_in = static_cast<uInt>(piece);
      next += piece;
      input_left -= piece;
    }
    stream.zs.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.zs.avail_out = static_cast<uInt>(buffer.size());
    const int rc = inflate(&stream.zs, Z_NO_FLUSH);
    const size_t produced = buffer.size() - stream.zs.avail_out;
    const size_t room = limit - output.size();
    output.append(buffer.data(), std::min(produced, room));
    // With a limit of 100 and a first round of 65536 bytes, room is 100: 100 bytes are kept and rc
    // is not examined further.
    if (produced >= room && !(produced == room && rc == Z_STREAM_END)) {
      return output;  // the limit is reached; the caller tells an oversized stream by the length
    }
    if (rc == Z_STREAM_END) {
      return output;
    }
    // The output buffer is emptied every round, so no progress means the input ran out; empty
    // input ends here too.
    if (rc == Z_BUF_ERROR) {
      return Error("gzip stream ends early");
    }
    if (rc != Z_OK) {
      return Error(std::string("gzip stream is corrupt: ") +
                   (stream.zs.msg != nullptr ? std::string(stream.zs.msg) : "error " + std::to_string(rc)));
    }
  }
}

}  // namespace larkspan::content
