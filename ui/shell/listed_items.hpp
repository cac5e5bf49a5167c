#pragma once
// The list on display, in row order, with the row of each item id. Read-only once made and cheap to
// copy: the interface state and the icon cache share one list (the cache reads from it where a
// row's picture comes from), so the list is neither copied nor described twice.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "records/item.hpp"

namespace larkspan::ui::shell {

class ListedItems {
 public:
  ListedItems() = default;
  ListedItems(std::vector<records::Item> items);  // NOLINT(google-explicit-constructor): a list is its items
  ListedItems(std::initializer_list<records::Item> items) : ListedItems(std::vector<records::Item>(items)) {}

  std::size_t size() const { return data_ ? data_->items.size() : 0; }
  bool empty() const { return size() == 0; }
  const records::Item& operator[](std::size_t row) const { return data_->items[row]; }
  std::vector<records::Item>::const_iterator begin() const { return items().begin(); }
  std::vector<records::Item>::const_iterator end() const { return items().end(); }

  // The row of the first item with this id, if one is listed.
  std::optional<int> row_of(std::string_view id) const;
  // The first item with this id, or null.
  const records::Item* find(std::string_view id) const;

 private:
  struct Data {
    std::vector<records::Item> items;
    // (hash of the id, row) of every item, in order: one sort instead of a node per item.
    std::vector<std::pair<std::size_t, int>> rows_by_hash;
  };
  const std::vector<records::Item>& items() const;

  std::shared_ptr<const Data> data_;
};

}  // namespace larkspan::ui::shell
