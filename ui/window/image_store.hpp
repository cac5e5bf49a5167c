#pragma once
// The images the window shows (item icons, the detail preview), by name. The shell puts an image in
// and sets the returned "image://larkspan/..." URL on a window property; QML's image provider reads
// it back, possibly from the renderer's thread.

#include <QHash>
#include <QImage>
#include <QString>

#include <cstdint>
#include <mutex>

namespace larkspan::ui {

inline constexpr char kImageProviderId[] = "larkspan";

class ImageStore {
 public:
  // Stores the image under `name` and returns the URL that shows it; each call gives a new URL, so a
  // replaced image is read again.
  QString put(const QString& name, QImage image);
  void remove(const QString& name);
  // The image of a URL's path part ("<name>/<version>"), or a null image.
  QImage get(const QString& id) const;

 private:
  mutable std::mutex mutex_;
  QHash<QString, QImage> images_;
  uint64_t version_ = 0;
};

}  // namespace larkspan::ui
