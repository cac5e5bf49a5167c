/*
 * Moves the items into one shared block beside a sorted table of id hashes and rows, then holds it
 * as const so copies can share it. row_of searches that table and find builds on it.
 */
#include "shell/listed_items.hpp"

#include <algorithm>
#include <functional>

namespace larkspan::ui::shell {

ListedItems::ListedItems(std::vector<records::Item> items) {
  auto data = std::make_shared<Data>();
  data->items = std::move(items);
  data->rows_by_hash.reserve(data->items.size());
  for (std::size_t row = 0; row < data->items.size(); ++row) {
    data->rows_by_hash.emplace_back(std::hash<std::string_view>{}(data->items[row].id), static_cast<int>(row));
  }
  std::sort(data->rows_by_hash.begin(), data->rows_by_hash.end());
  data_ = std::move(data);
}

const std::vector<records::Item>& ListedItems::items() const {
  // Gives a list made without data something lasting to refer to.
  static const std::vector<records::Item> kNone;
  return data_ ? data_->items : kNone;
}

std::optional<int> ListedItems::row_of(std::string_view id) const {
  if (!data_) return std::nullopt;
  const std::size_t hash = std::hash<std::string_view>{}(id);
  // Rows start at 0, so a search from (hash, -1) lands on the hash's first entry: with (7, 2), (7,
  // 5), (9, 0) and hash 7 it begins at row 2.
  const auto& rows = data_->rows_by_hash;
  // Equal hashes lie together, by row: the first whose id matches is the first such item.
  for (auto at = std::lower_bound(rows.begin(), rows.end(), std::pair<std::size_t, int>(hash, -1));
       at != rows.end() && at->first == hash; ++at) {
    if (data_->items[static_cast<std::size_t>(at->second)].id == id) return at->second;
  }
  return std::nullopt;
}

const records::Item* ListedItems::find(std::string_view id) const {
  const std::optional<int> row = row_of(id);
  return row ? &data_->items[static_cast<std::size_t>(*row)] : nullptr;
}

}  // namespace larkspan::ui::shell
