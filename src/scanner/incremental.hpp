#pragma once
// The selection of an incremental refresh: which discovered items are re-read (the new ones and
// those around a changed path) and which known items are really gone around a changed path.

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "index/known_items.hpp"
#include "records/item.hpp"

namespace larkspan::scanner {

// The comparison keys of the changed paths, built once per run.
class ChangedPaths {
 public:
  explicit ChangedPaths(const std::vector<std::filesystem::path>& changed);
  // True when the path is a changed path, lies inside one, or contains one.
  bool touches(const std::filesystem::path& path) const;

 private:
  std::vector<std::string> keys_;
};

bool touches_changed_path(const std::vector<std::filesystem::path>& changed, const std::filesystem::path& path);

// The discovered items that are new (their id is not a known item's) or touch a changed path, in
// discovery order.
std::vector<records::Item> reduce_to_changed(std::vector<records::Item> discovered,
                                             const std::vector<index::KnownItem>& known, const ChangedPaths& changed);
// The same with the known items' ids given as a set.
std::vector<records::Item> reduce_to_changed(std::vector<records::Item> discovered,
                                             const std::unordered_set<std::string>& known_ids,
                                             const ChangedPaths& changed);
std::unordered_set<std::string> known_item_ids(const std::vector<index::KnownItem>& known);

// The ids of the known items, in their order, that discovery did not return, that touch a changed
// path, that belong to one of `scanned_sources` (the sources discovery walked, also those with a
// folder it could not read, never an offline one), and whose path no longer exists (for a data pack:
// or no longer passes the data-pack check). An item whose state cannot be read counts as present.
std::vector<std::string> vanished_items(const std::vector<index::KnownItem>& known,
                                        const std::unordered_set<std::string>& discovered_ids,
                                        const ChangedPaths& changed, const std::vector<std::string>& scanned_sources);

}  // namespace larkspan::scanner
