#pragma once
// Serves "image://larkspan/..." from the window's image store.

#include <QQuickImageProvider>

#include <memory>

#include "window/image_store.hpp"

namespace larkspan::ui {

class ImageProvider : public QQuickImageProvider {
 public:
  explicit ImageProvider(std::shared_ptr<const ImageStore> store);
  QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;

 private:
  std::shared_ptr<const ImageStore> store_;
};

}  // namespace larkspan::ui
