#pragma once
// A decoded picture as the window shows it.

#include <QImage>

#include "app/events_image_data.hpp"

namespace larkspan::ui::shell {

// An image of its own (it does not point into `data`); a null image when the bytes do not hold
// width × height RGBA pixels.
QImage shown_image(const app::ImageData& data);

}  // namespace larkspan::ui::shell
