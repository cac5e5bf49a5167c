#include "app/item_preview.hpp"

namespace larkspan::app {

// The image loader's preview decoder is not part of the program yet; until it is, no item has a
// preview image and the details are sent without one.
std::optional<ImageData> load_item_preview(const records::Item&) { return std::nullopt; }

}  // namespace larkspan::app
