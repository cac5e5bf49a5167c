/*
 * Finds the preview entry named by an archive's metadata and returns its bytes if they begin like
 * a PNG of acceptable size. One checked source serves both the metadata and the image read. Each
 * failure gives nullopt, so a caller cannot tell a missing icon from a refused one.
 */
#include <cstdint>

#include "content/metadata_reading.hpp"

namespace larkspan::content {
namespace {

constexpr std::uint32_t kMaxIconSide = 1024;

// The caller guarantees four bytes from `at`; 00 00 02 00 gives 512.
std::uint32_t big_endian_u32(std::string_view bytes, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(bytes[at + 3])};
}

}  // namespace

bool looks_like_icon_png(std::string_view bytes) {
  static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  // The explicit length is needed because the text starts with NUL bytes.
  static constexpr std::string_view kHeaderChunk("\0\0\0\x0dIHDR", 8);
  // Signature, chunk length and type, 13 header bytes and a CRC make 33 bytes, which also covers
  // the reads up to byte 23.
  if (bytes.size() <= 32) return false;
  if (bytes.substr(0, 8) != kSignature || bytes.substr(8, 8) != kHeaderChunk) return false;
  const std::uint32_t width = big_endian_u32(bytes, 16);
  const std::uint32_t height = big_endian_u32(bytes, 20);
  return width >= 1 && width <= kMaxIconSide && height >= 1 && height <= kMaxIconSide;
}

std::optional<std::string> read_archive_icon(const std::filesystem::path& path, records::ItemKind kind) {
  Result<MetadataSource> source = check_archive(path, kIconReadBudget);
  if (!source) return std::nullopt;
  const std::optional<std::string> entry = parse_metadata(*source, kind).metadata.preview_entry;
  if (!entry) return std::nullopt;
  Result<std::optional<std::string>> bytes = read_archive_entry(*source, *entry, kIconCap);
  if (!bytes || !bytes->has_value()) return std::nullopt;
  if (!looks_like_icon_png(**bytes)) return std::nullopt;
  return std::move(**bytes);
}

}  // namespace larkspan::content
