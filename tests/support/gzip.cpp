/*
 * Compresses bytes in one go with zlib; the sign and offset of the window bits choose between a
 * gzip wrapper (16 added) and a bare deflate stream (negative).
 */
#include "support/gzip.hpp"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace larkspan::testing {
namespace {

std::string compress_with(std::string_view bytes, int window_bits) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound gives the worst-case size, so a single Z_FINISH call can complete without growing
  // the buffer.
  std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  // Checked only after deflateEnd, so the zlib state is freed before the throw.
  if (rc != Z_STREAM_END) {
    throw std::runtime_error("deflate failed");
  }
  return out;
}

}  // namespace

std::string gzip_compress(std::string_view bytes) { return compress_with(bytes, 16 + MAX_WBITS); }

std::string deflate_raw(std::string_view bytes) { return compress_with(bytes, -MAX_WBITS); }

uint32_t crc32_of(std::string_view bytes) {
  return static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}  // namespace larkspan::testing
