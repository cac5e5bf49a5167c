/*
 * Checks the byte count against the dimensions before wrapping the pixels, since QImage reads the
 * buffer without being told its length.
 */
#include "shell/shown_image.hpp"

namespace larkspan::ui::shell {

QImage shown_image(const app::ImageData& data) {
  // A 2 × 3 picture needs 24 bytes.
  const auto bytes = static_cast<std::size_t>(data.width) * data.height * 4;
  if (data.width == 0 || data.height == 0 || data.rgba.size() != bytes) return {};
  const QImage view(data.rgba.data(), static_cast<int>(data.width), static_cast<int>(data.height),
                    static_cast<qsizetype>(data.width) * 4, QImage::Format_RGBA8888);
  return view.copy();
}

}  // namespace larkspan::ui::shell
