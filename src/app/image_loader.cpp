/*
 * Turns PNG bytes, from an icon file or an item's archive, into an RGBA picture whose longer side
 * is 96 pixels. A request goes from the thread loop to load_preview_image, which picks the bytes,
 * then through decode_png and fit_preview, and the answer leaves through the sink. decode_png
 * checks the header by hand before libpng is set up, and decode_into makes the libpng calls that
 * read the picture. Bytes that cannot be decoded end as an empty answer, not as an error.
 */
#include "app/image_loader.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <memory>

#include "content/metadata_reading.hpp"
#include "paths/files.hpp"

namespace larkspan::app {

namespace {

struct ReadCursor {
  const unsigned char* data;
  std::size_t size;
  std::size_t offset;
};

// The offset never passes the size, so the subtraction cannot wrap. With 10 bytes left and 12
// asked for, png_error leaves through quiet_error and nothing is copied.
void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
  auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
  if (cursor->size - cursor->offset < length) png_error(png, "truncated PNG");
  std::memcpy(out, cursor->data + cursor->offset, length);
  cursor->offset += length;
}

void quiet_warning(png_structp, png_const_charp) {}
// libpng requires an error handler that does not return; the jump lands at the setjmp in
// decode_into.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Big-endian, as PNG stores its numbers: the bytes 0, 0, 1, 0 give 256. Each byte is widened
// before its shift, since a top byte of 0x80 or more would overflow a signed int.
uint32_t be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Everything the decoder writes lives here, behind a pointer that is not changed after setjmp.
struct DecodeState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ReadCursor cursor{};
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  uint32_t width = 0;
  uint32_t height = 0;
  // Runs on every way out of decode_png, also after a jump, because the state belongs to the
  // caller's frame. libpng returns at once when `png` is null.
  ~DecodeState() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

bool decode_into(DecodeState* state) {
  // An error in any libpng call below comes back here with a non-zero value. The jump runs no
  // destructors, so the locals of this function must stay plain numbers.
  if (setjmp(png_jmpbuf(state->png))) return false;
  png_set_read_fn(state->png, &state->cursor, read_from_memory);
  png_set_user_limits(state->png, kMaxDecodeSide, kMaxDecodeSide);
  png_read_info(state->png, state->info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, color = 0, interlace = 0;
  png_get_IHDR(state->png, state->info, &width, &height, &depth, &color, &interlace, nullptr, nullptr);
  if (width == 0 || height == 0 || width > kMaxDecodeSide || height > kMaxDecodeSide) return false;

  // Together these bring every colour type to four bytes a pixel: palettes, low-depth grey and
  // transparency entries are expanded, 16-bit samples cut to 8, grey spread over RGB, and opaque
  // alpha added where there is none.
  png_set_expand(state->png);
  png_set_strip_16(state->png);
  png_set_gray_to_rgb(state->png);
  png_set_add_alpha(state->png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(state->png);
  png_read_update_info(state->png, state->info);
  // The row pointers below assume this stride, 400 bytes for a width of 100; a longer row would be
  // written past its place.
  if (png_get_rowbytes(state->png, state->info) != std::size_t{width} * 4) return false;

  state->width = width;
  state->height = height;
  state->pixels.resize(std::size_t{width} * height * 4);
  state->rows.resize(height);
  // The rows point into `pixels`, which must not be resized until the image is read.
  for (png_uint_32 y = 0; y < height; ++y) state->rows[y] = state->pixels.data() + std::size_t{y} * width * 4;
  png_read_image(state->png, state->rows.data());
  // Reads on to the end chunk, so data that breaks off after the last row still fails the decode.
  png_read_end(state->png, nullptr);
  return true;
}

// One axis of the area-averaging resampler: the weight of each source index for each target index.
struct Span {
  std::size_t first = 0;
  // weights[k] belongs to source index first + k.
  std::vector<double> weights;
};

// The weights of one target add up to 1, apart from rounding. From 3 to 2 the scale is 1.5: target
// 0 covers 0 to 1.5 and takes 2/3 of source 0 and 1/3 of source 1. `to` must not be zero.
std::vector<Span> spans(uint32_t from, uint32_t to) {
  std::vector<Span> out(to);
  const double scale = static_cast<double>(from) / to;
  for (uint32_t t = 0; t < to; ++t) {
    const double start = t * scale;
    const double end = (t + 1) * scale;
    const auto first = static_cast<std::size_t>(std::floor(start));
    // Capped at `from`, since rounding in `end` could otherwise reach one index past the source.
    const auto last = std::min<std::size_t>(from, static_cast<std::size_t>(std::ceil(end)));
    out[t].first = first;
    for (std::size_t s = first; s < last; ++s) {
      const double covered = std::min<double>(end, s + 1.0) - std::max<double>(start, s);
      out[t].weights.push_back(covered / scale);
    }
  }
  return out;
}

}  // namespace

std::optional<DecodedImage> decode_png(std::string_view bytes) {
  // The header decides before anything is allocated: signature, IHDR first, dimensions in range,
  // and the decoded size (up to 16 bits per channel, four channels) within the limit.
  if (bytes.size() < 33) return std::nullopt;
  // The 33 bytes required above are the signature (8) and the IHDR chunk's length (4), type (4),
  // data (13) and checksum (4), so the fixed offsets below stay inside.
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (png_sig_cmp(data, 0, 8) != 0) return std::nullopt;
  if (be32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) return std::nullopt;
  const uint32_t width = be32(data + 16);
  const uint32_t height = be32(data + 20);
  const unsigned depth = data[24];
  if (width == 0 || height == 0 || width > kMaxDecodeSide || height > kMaxDecodeSide) return std::nullopt;
  // The largest picture, 1024 * 1024 * 4 * 2 bytes at 16 bits, is exactly 8 MiB and still passes.
  const uint64_t decoded = uint64_t{width} * height * 4 * (depth == 16 ? 2 : 1);
  if (decoded > kMaxDecodedBytes) return std::nullopt;

  auto state = std::make_unique<DecodeState>();
  state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
  if (state->png == nullptr) return std::nullopt;
  state->info = png_create_info_struct(state->png);
  if (state->info == nullptr) return std::nullopt;
  // Starts at 0 although the signature was checked above: libpng reads it again itself.
  state->cursor = ReadCursor{data, bytes.size(), 0};
  if (!decode_into(state.get())) return std::nullopt;
  return DecodedImage{state->width, state->height, std::move(state->pixels)};
}

ImageData image_data(DecodedImage image) { return ImageData{std::move(image.rgba), image.width, image.height}; }

// The smaller ratio wins, so both sides fit: 200 by 100 becomes 96 by 48. Small pictures are
// enlarged, 16 by 16 to 96 by 96. Neither side may be zero.
DecodedImage fit_preview(const DecodedImage& image) {
  const double ratio = std::min(static_cast<double>(kPreviewSide) / image.width,
                                static_cast<double>(kPreviewSide) / image.height);
  // At least 1, since a thin picture can round to nothing: 1024 by 2 has the ratio 0.09375, and
  // its height of 0.1875 rounds to 0.
  const auto target_width = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(image.width * ratio)));
  const auto target_height = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(image.height * ratio)));
  const std::vector<Span> columns = spans(image.width, target_width);
  const std::vector<Span> rows = spans(image.height, target_height);

  // Horizontal pass into doubles, then vertical into bytes.
  std::vector<double> horizontal(std::size_t{target_width} * image.height * 4, 0.0);
  // This pass narrows the columns but keeps every source row; staying in doubles leaves a single
  // rounding, at the end.
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* source = image.rgba.data() + std::size_t{y} * image.width * 4;
    for (uint32_t x = 0; x < target_width; ++x) {
      double* out = horizontal.data() + (std::size_t{y} * target_width + x) * 4;
      for (std::size_t k = 0; k < columns[x].weights.size(); ++k) {
        const uint8_t* pixel = source + (columns[x].first + k) * 4;
        for (int c = 0; c < 4; ++c) out[c] += pixel[c] * columns[x].weights[k];
      }
    }
  }
  DecodedImage out{target_width, target_height, std::vector<uint8_t>(std::size_t{target_width} * target_height * 4)};
  for (uint32_t y = 0; y < target_height; ++y) {
    for (uint32_t x = 0; x < target_width; ++x) {
      double sum[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < rows[y].weights.size(); ++k) {
        const double* pixel = horizontal.data() + ((rows[y].first + k) * target_width + x) * 4;
        for (int c = 0; c < 4; ++c) sum[c] += pixel[c] * rows[y].weights[k];
      }
      uint8_t* target = out.rgba.data() + (std::size_t{y} * target_width + x) * 4;
      // Weights that add up to slightly more than 1 could push a full channel past 255, which the
      // cast would wrap.
      for (int c = 0; c < 4; ++c) target[c] = static_cast<uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
    }
  }
  return out;
}

// The archive is tried only when the icon file is not given or cannot be read; an icon file that
// reads but does not decode gives no picture.
std::optional<DecodedImage> load_preview_image(const std::filesystem::path& path, records::ItemKind kind,
                                               const std::optional<std::filesystem::path>& icon) {
  std::optional<std::string> bytes;
  if (icon) {
    if (Result<std::string> read = files::read_capped(*icon, kIconFileCap)) bytes = std::move(*read);
  }
  if (!bytes) bytes = content::read_archive_icon(path, kind);
  if (!bytes) return std::nullopt;
  std::optional<DecodedImage> decoded = decode_png(*bytes);
  if (!decoded) return std::nullopt;
  return fit_preview(*decoded);
}

void image_loader_thread(platform::Receiver<ImageRequest> requests, const ImageLoadedSink& events) {
  while (std::optional<ImageRequest> request = requests.receive()) {
    std::optional<DecodedImage> image;
    try {
      image = load_preview_image(request->path, request->kind, request->icon);
    } catch (const std::exception&) {
      image.reset();  // e.g. out of memory: answered without an image
    }
    // Sent for a failed load too, with the request's id and key, so the receiver can match the
    // answer. A false return ends the loop with later requests unanswered.
    if (!events(ImageLoaded{std::move(request->item_id), std::move(request->icon_key), std::move(image)})) return;
  }
}

}  // namespace larkspan::app
