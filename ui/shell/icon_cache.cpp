/*
 * Decides whether a row's icon key needs a request to the image loader, and keeps the cache's
 * records in step with the outcome. A key moves from unknown to requested, and a request that
 * cannot be sent either waits in the backlog or leaves an empty picture. While the cache is in
 * use, a request is dropped without a trace, so the row can ask again.
 */
#include "shell/icon_cache.hpp"

#include <QCryptographicHash>

#include <algorithm>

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
  // The name has a fixed length of 69 characters: the prefix of 5 and 64 hex digits.
  return QStringLiteral("icon/") + QString::fromLatin1(digest.toHex());
}

void request_icon(IconCacheCell& cell, const QString& item_id, const QString& key_text) {
  if (item_id.isEmpty() || key_text.isEmpty()) return;
  auto borrowed = cell.try_borrow();
  if (!borrowed) return;
  IconCache& icons = **borrowed;
  const std::string key = key_text.toStdString();
  if (icons.images.contains(key)) {
    // Asked for by a row in view: the picture is in use, so it is the last to leave the cache.
    const auto used = std::find_if(icons.recent_keys.begin(), icons.recent_keys.end(),
                                   [&](const RecentIcon& recent) { return recent.key == key; });
    // A key without an entry here, or already at the end, needs no move.
    if (used != icons.recent_keys.end() && used + 1 != icons.recent_keys.end()) {
      RecentIcon kept = std::move(*used);
      icons.recent_keys.erase(used);
      icons.recent_keys.push_back(std::move(kept));
    }
    return;
  }
  if (icons.requested.contains(key)) return;
  const std::optional<std::size_t> row = icons.sources.row_of(item_id.toStdString());
  if (!row) return;
  const records::ItemView source = icons.sources.view(*row);
  if (icon_key(source) != key) return;
  std::optional<std::filesystem::path> icon;
  if (source.icon) icon = std::filesystem::path(std::string(*source.icon));
  const app::ImageRequest request{std::string(source.id), key, std::filesystem::path(std::string(source.path)),
                                  std::move(icon), source.kind};
  // Marked before sending, so further rows with the same key do not ask twice. Each path below
  // that gives up on the request must take the mark away again.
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
      // The dropped request loses its mark too; otherwise its key would count as asked for and
      // never be requested again. With 64 waiting, the 65th pushes out the first.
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
