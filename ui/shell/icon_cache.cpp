#include "shell/icon_cache.hpp"

#include <QCryptographicHash>

#include "shell/content_rows.hpp"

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

void request_icon(IconCacheCell& cell, const QString& item_id, const QString& key_text) {
  if (item_id.isEmpty() || key_text.isEmpty()) return;
  auto borrowed = cell.try_borrow();
  if (!borrowed) return;
  IconCache& icons = **borrowed;
  const std::string key = key_text.toStdString();
  if (icons.images.contains(key) || icons.requested.contains(key)) return;
  const records::Item* source = icons.sources.find(item_id.toStdString());
  if (source == nullptr || icon_key(*source) != key) return;
  const app::ImageRequest request{source->id, key, source->path, source->icon, source->kind};
  icons.requested.insert(key);
  if (icons.requests == nullptr || !*icons.requests) {
    icons.requested.erase(key);
    icons.images.emplace(key, QString());
    return;
  }
  const auto failed = (*icons.requests)->try_send(request);
  if (!failed) return;
  if (*failed == platform::TrySendError::Full) {
    if (icons.backlog.size() >= kIconBacklog) {
      icons.requested.erase(icons.backlog.front().icon_key);
      icons.backlog.pop_front();
    }
    icons.backlog.push_back(request);
    return;
  }
  icons.requested.erase(key);
  icons.images.emplace(key, QString());
}

}  // namespace larkspan::ui::shell
