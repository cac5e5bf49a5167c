#include "shell/icon_cache.hpp"

#include <QCryptographicHash>

namespace larkspan::ui::shell {

std::shared_ptr<StateCell<IconCache>> make_icon_cache(const std::optional<platform::Sender<app::ImageRequest>>& requests) {
  auto cell = std::make_shared<IconCacheCell>();
  if (auto cache = cell->try_borrow()) (*cache)->requests = &requests;
  return cell;
}

QString icon_image_name(const std::string& icon_key) {
  // Keys hold paths with any characters; the image URL carries only their digest.
  const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(icon_key), QCryptographicHash::Sha256);
  return QStringLiteral("icon/") + QString::fromLatin1(digest.toHex());
}

}  // namespace larkspan::ui::shell
