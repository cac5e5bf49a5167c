#pragma once
// The row icons: what was loaded (by icon key), what was asked for, where each listed item's image is
// read from, and the requests that waited because the loader's channel was full. A cell of its own
// beside the interface state, so an icon request made while the pump holds that state still works.

#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "app/image_loader.hpp"
#include "platform/channel.hpp"
#include "shell/ui_state.hpp"

namespace larkspan::ui::shell {

inline constexpr std::size_t kIconBacklog = 64;
inline constexpr std::size_t kRecentIcons = 256;

struct RecentIcon {
  std::string key;
  std::string item_id;  // the row that asked for it
};

struct IconCache {
  // Image URL by icon key; an empty URL records that the key has no image (a failed load).
  std::unordered_map<std::string, QString> images;
  std::unordered_set<std::string> requested;
  records::ListedItems sources;  // the list on display: where each row's picture is read from
  std::deque<app::ImageRequest> backlog;
  std::deque<RecentIcon> recent_keys;  // loaded keys, oldest first
  // The shell's sending end, read where it lives: the cache must not keep the image loader running
  // once the shell has let go of it at shutdown (empty then).
  const std::optional<platform::Sender<app::ImageRequest>>* requests = nullptr;
};

using IconCacheCell = StateCell<IconCache>;

// A cache whose misses go to the image loader through `requests`, which must outlive the cache.
std::shared_ptr<StateCell<IconCache>> make_icon_cache(const std::optional<platform::Sender<app::ImageRequest>>& requests);

// Asks the image loader for the picture of a listed item's icon key, once: nothing for a key that is
// loaded, asked for, or no longer the item's; a request that finds the channel full waits in the
// backlog (the oldest waiting one dropped when it is full); a closed channel records the key as
// having no picture.
void request_icon(IconCacheCell& cell, const QString& item_id, const QString& key_text);

// The window image name an icon key's picture is kept under (a digest: URL-safe whatever the key).
QString icon_image_name(const std::string& icon_key);

}  // namespace larkspan::ui::shell
