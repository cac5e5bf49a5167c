/*
 * Gives an item's preview by way of the image loader, or nothing when no picture results.
 */
#include "app/item_preview.hpp"

#include "app/image_loader.hpp"

namespace larkspan::app {

std::optional<ImageData> load_item_preview(const records::Item& item) {
  std::optional<DecodedImage> image = load_preview_image(item.path, item.kind, item.icon);
  if (!image) return std::nullopt;
  return image_data(std::move(*image));
}

}  // namespace larkspan::app
