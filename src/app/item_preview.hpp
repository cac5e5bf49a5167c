#pragma once
// The preview image of an item, loaded on the controller thread before its details are sent.

#include <optional>

#include "app/events_image_data.hpp"
#include "records/item.hpp"

namespace larkspan::app {

// What the image loader's preview function gives for the item's path, kind and icon path; never fails.
std::optional<ImageData> load_item_preview(const records::Item& item);

}  // namespace larkspan::app
