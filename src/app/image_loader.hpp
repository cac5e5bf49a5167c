#pragma once
// The image loader: decodes item icons off the interface thread into small RGBA pictures.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/events_image_data.hpp"
#include "platform/channel.hpp"
#include "records/item.hpp"

namespace larkspan::app {

inline constexpr std::size_t kImageRequestCapacity = 64;
inline constexpr uint32_t kPreviewSide = 96;
inline constexpr uint32_t kMaxDecodeSide = 1024;
inline constexpr uint64_t kMaxDecodedBytes = 8 * 1024 * 1024;
inline constexpr uint64_t kIconFileCap = 2 * 1024 * 1024;

struct ImageRequest {
  std::string item_id;
  std::string icon_key;
  std::filesystem::path path;
  std::optional<std::filesystem::path> icon;
  records::ItemKind kind = records::ItemKind::World;
};

// 8-bit RGBA, rows top to bottom, 1 to 96 pixels a side.
struct DecodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

struct ImageLoaded {
  std::string item_id;
  std::string icon_key;
  std::optional<DecodedImage> image;
};

// Hands one answer over; false when the receiving side is gone.
using ImageLoadedSink = std::function<bool(ImageLoaded)>;

// The picture as the interface takes it.
ImageData image_data(DecodedImage image);

// Decodes PNG bytes into 8-bit RGBA within the limits (width and height at most 1024, 8 MiB
// decoded); nothing for anything else.
std::optional<DecodedImage> decode_png(std::string_view bytes);

// Scales to fit 96 by 96 keeping the aspect ratio, by area averaging.
DecodedImage fit_preview(const DecodedImage& image);

// The icon file (2 MiB cap) or else the icon the item's archive names, decoded and fitted.
std::optional<DecodedImage> load_preview_image(const std::filesystem::path& path, records::ItemKind kind,
                                               const std::optional<std::filesystem::path>& icon);

// The loader thread's body: answers every request in order; ends when either side closes.
void image_loader_thread(platform::Receiver<ImageRequest> requests, const ImageLoadedSink& events);

}  // namespace larkspan::app
