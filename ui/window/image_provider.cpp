/*
 * Hands QML an image from the shared store, scaled to the size asked for. The size reported back
 * is that of the stored image before scaling.
 */
#include "window/image_provider.hpp"

namespace larkspan::ui {

ImageProvider::ImageProvider(std::shared_ptr<const ImageStore> store)
    : QQuickImageProvider(QQuickImageProvider::Image), store_(std::move(store)) {}

QImage ImageProvider::requestImage(const QString& id, QSize* size, const QSize& requested_size) {
  QImage image = store_->get(id);
  if (size != nullptr) *size = image.size();
  if (image.isNull()) return image;
  // QML may give one side only (the other 0): the image keeps its aspect ratio.
  const int width = requested_size.width();
  const int height = requested_size.height();
  // A 200 x 100 image asked for at 50 x 50 comes out as 50 x 25; with neither side above 0 it
  // stays unscaled.
  if (width > 0 && height > 0) {
    image = image.scaled(requested_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  } else if (width > 0) {
    image = image.scaledToWidth(width, Qt::SmoothTransformation);
  } else if (height > 0) {
    image = image.scaledToHeight(height, Qt::SmoothTransformation);
  }
  return image;
}

}  // namespace larkspan::ui
