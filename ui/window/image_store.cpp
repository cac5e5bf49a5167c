/*
 * Keeps images by name under a mutex. put() ends each URL with a new number and get() cuts it off,
 * so an older URL gives the image now held.
 */
#include "window/image_store.hpp"

namespace larkspan::ui {

namespace {

QString name_of(const QString& id) {
  // Cutting at the last slash lets a name hold slashes itself: "a/b/7" gives "a/b".
  const qsizetype slash = id.lastIndexOf(u'/');
  return slash < 0 ? id : id.left(slash);
}

}  // namespace

QString ImageStore::put(const QString& name, QImage image) {
  std::lock_guard lock(mutex_);
  images_.insert(name, std::move(image));
  ++version_;
  return QStringLiteral("image://%1/%2/%3").arg(QLatin1String(kImageProviderId), name).arg(version_);
}

void ImageStore::remove(const QString& name) {
  std::lock_guard lock(mutex_);
  images_.remove(name);
}

QImage ImageStore::get(const QString& id) const {
  std::lock_guard lock(mutex_);
  return images_.value(name_of(id));
}

}  // namespace larkspan::ui
