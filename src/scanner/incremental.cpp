/*
 * Narrows a refresh by path keys and item ids, using one ChangedPaths for both halves.
 * reduce_to_changed filters what discovery returned, while vanished_items looks at the known items
 * it did not return. The disk check in vanished_items comes last, for items that have passed its
 * id, path and source tests.
 */
#include "scanner/incremental.hpp"

#include <algorithm>

#include "content/metadata_fs.hpp"
#include "content/metadata_reading.hpp"
#include "paths/paths.hpp"

namespace larkspan::scanner {

namespace {

bool is_gone(const index::KnownItem& item) {
  Result<platform::FileStat> stat = content::stat_no_follow(item.path);
  // Only a not-found error proves the item gone; a permission error, for example, leaves it in
  // place.
  if (!stat) return content::is_not_found(stat.error());
  if (item.kind != records::ItemKind::DataPack) return false;
  Result<bool> still_data_pack = content::read_pack_mcmeta(item.path);
  // A data pack can stop being one while its path remains. A failed read gives false here, so just
  // a successful "no" counts.
  return still_data_pack && !*still_data_pack;
}

}  // namespace

ChangedPaths::ChangedPaths(const std::vector<std::filesystem::path>& changed) {
  keys_.reserve(changed.size());
  for (const std::filesystem::path& path : changed) keys_.push_back(paths::compare_key(path));
}

bool ChangedPaths::touches(const std::filesystem::path& path) const {
  if (keys_.empty()) return false;
  const std::string key = paths::compare_key(path);
  return std::any_of(keys_.begin(), keys_.end(), [&](const std::string& changed) {
    // Both directions count: with /g/mods changed, /g/mods/a.jar and /g are touched, /g/saves is
    // not.
    return changed == key || paths::is_inside(changed, key) || paths::is_inside(key, changed);
  });
}

bool touches_changed_path(const std::vector<std::filesystem::path>& changed, const std::filesystem::path& path) {
  return ChangedPaths(changed).touches(path);
}

std::unordered_set<std::string> known_item_ids(const std::vector<index::KnownItem>& known) {
  std::unordered_set<std::string> known_ids;
  known_ids.reserve(known.size());
  for (const index::KnownItem& item : known) known_ids.insert(item.id);
  return known_ids;
}

std::vector<records::Item> reduce_to_changed(std::vector<records::Item> discovered,
                                             const std::vector<index::KnownItem>& known, const ChangedPaths& changed) {
  return reduce_to_changed(std::move(discovered), known_item_ids(known), changed);
}

std::vector<records::Item> reduce_to_changed(std::vector<records::Item> discovered,
                                             const std::unordered_set<std::string>& known_ids,
                                             const ChangedPaths& changed) {
  std::vector<records::Item> kept;
  for (records::Item& item : discovered) {
    // With no changed paths, touches is false for every item and just the new ones are kept.
    if (!known_ids.contains(item.id) || changed.touches(item.path)) kept.push_back(std::move(item));
  }
  return kept;
}

std::vector<std::string> vanished_items(const std::vector<index::KnownItem>& known,
                                        const std::unordered_set<std::string>& discovered_ids,
                                        const ChangedPaths& changed, const std::vector<std::string>& scanned_sources) {
  std::vector<std::string> vanished;
  for (const index::KnownItem& item : known) {
    if (discovered_ids.contains(item.id)) continue;
    if (!changed.touches(item.path)) continue;
    // Without this test, items of an offline source would look deleted, since their paths are not
    // found either. Sources are compared as exact strings.
    if (std::find(scanned_sources.begin(), scanned_sources.end(), item.source) == scanned_sources.end()) continue;
    if (is_gone(item)) vanished.push_back(item.id);
  }
  return vanished;
}

}  // namespace larkspan::scanner
