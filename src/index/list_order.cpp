#include "index/list_order.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "index/sort_keys.hpp"
#include "platform/helper_threads.hpp"
#include "platform/task_pool.hpp"

namespace larkspan::index {

namespace {

// What the order compares of one row, held together so that no comparison reads a list entry.
struct Key {
  SortKey sort;          // for owners, the number is the owner's rank
  uint64_t id_part = 0;  // eight bytes of the id after those every id of the list starts with
  // For rows whose keys are equal: the whole text, then the id.
  std::string_view text;
  std::string_view id;
  uint32_t row = 0;
};

class Order {
 public:
  Order(const records::ListedItems& list, ItemSort sort) : list_(list), sort_(sort) {
    if (sort_ == ItemSort::Ownership) rank_owners();
  }

  Key key(uint32_t row) const {
    Key key;
    key.row = row;
    key.id = list_.id(row);
    for (std::size_t i = id_skip_; i < id_skip_ + 8; ++i) {
      key.id_part = key.id_part << 8 | (i < key.id.size() ? static_cast<unsigned char>(key.id[i]) : 0U);
    }
    switch (sort_) {
      case ItemSort::SizeDescending: descending_key(key.sort, size_column(list_.item_size(row))); break;
      case ItemSort::SizeAscending: ascending_key(key.sort, size_column(list_.item_size(row))); break;
      case ItemSort::TimeDescending: descending_key(key.sort, list_.shown_time(row)); break;
      case ItemSort::TimeAscending: ascending_key(key.sort, list_.shown_time(row)); break;
      case ItemSort::RecentlyOpened: descending_key(key.sort, list_.last_opened_ms(row)); break;
      case ItemSort::Ownership:
        key.sort.number = owner_rank_[row];
        text_key(key, list_.name(row));
        break;
      case ItemSort::Name:
      default: text_key(key, list_.name(row)); break;
    }
    return key;
  }

  bool before(const Key& a, const Key& b) const {
    if (int c = compare_keys(a.sort, b.sort); c != 0) return c < 0;
    // Texts held whole by equal keys are equal.
    if (!a.sort.whole || !b.sort.whole) {
      if (int c = compare_nocase(a.text, b.text); c != 0) return c < 0;
    }
    if (a.id_part != b.id_part) return a.id_part < b.id_part;
    return a.id < b.id;
  }

  // How many bytes every id of rows [begin, end) starts with that the first row's id starts with too.
  std::size_t common_id_start(std::size_t begin, std::size_t end) const {
    if (list_.size() == 0) return 0;
    const std::string_view first = list_.id(0);
    std::size_t common = first.size();
    for (std::size_t row = begin; row < end && common > 0; ++row) {
      const std::string_view id = list_.id(row);
      common = static_cast<std::size_t>(
          std::mismatch(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(std::min(common, id.size())),
                        id.begin())
              .first -
          first.begin());
    }
    return common;
  }

  // The ids' part in the keys starts after the bytes every id starts with (common_id_start).
  void skip_in_ids(std::size_t bytes) { id_skip_ = bytes; }

 private:
  static void text_key(Key& key, std::string_view text) {
    index::text_key(key.sort, text);
    key.text = text;
  }

  // A list holds few owners, each on many rows: every row's owner becomes its rank among the owners,
  // owners equal but for case sharing one, so that rows compare owners as numbers.
  void rank_owners() {
    std::unordered_map<std::string_view, uint32_t> slots;
    std::vector<std::string_view> owners;
    owner_rank_.resize(list_.size());
    std::string_view previous;
    uint32_t previous_slot = 0;
    for (std::size_t row = 0; row < list_.size(); ++row) {
      const std::string_view owner = list_.ownership(row);
      // Rows of one folder lie together and share their owner.
      if (row == 0 || owner != previous) {
        const auto [at, added] = slots.try_emplace(owner, static_cast<uint32_t>(owners.size()));
        if (added) owners.push_back(owner);
        previous = owner;
        previous_slot = at->second;
      }
      owner_rank_[row] = previous_slot;
    }
    std::vector<uint32_t> in_order(owners.size());
    for (uint32_t slot = 0; slot < in_order.size(); ++slot) in_order[slot] = slot;
    std::sort(in_order.begin(), in_order.end(),
              [&](uint32_t a, uint32_t b) { return compare_nocase(owners[a], owners[b]) < 0; });
    std::vector<uint32_t> rank_of_slot(owners.size());
    uint32_t rank = 0;
    for (std::size_t i = 0; i < in_order.size(); ++i) {
      if (i > 0 && compare_nocase(owners[in_order[i - 1]], owners[in_order[i]]) != 0) ++rank;
      rank_of_slot[in_order[i]] = rank;
    }
    for (uint32_t& slot : owner_rank_) slot = rank_of_slot[slot];
  }

  const records::ListedItems& list_;
  ItemSort sort_;
  std::vector<uint32_t> owner_rank_;  // by row, for the owner's order
  std::size_t id_skip_ = 0;
};

// Lists shorter than this are sorted on the caller's thread alone: starting helpers costs more.
constexpr std::size_t kParallelRows = 16384;

// Fills and sorts keys[begin, end), the keys of those rows.
void sort_part(const Order& order, std::vector<Key>& keys, std::size_t begin, std::size_t end) {
  for (std::size_t row = begin; row < end; ++row) keys[row] = order.key(static_cast<uint32_t>(row));
  std::sort(keys.begin() + static_cast<std::ptrdiff_t>(begin), keys.begin() + static_cast<std::ptrdiff_t>(end),
            [&](const Key& a, const Key& b) { return order.before(a, b); });
}

// The keys of every row, in order. A long list is cut into parts whose keys are made and sorted side
// by side, then merged pairwise, the merges of one round side by side too: reading each row's text
// for its key and the comparisons are most of the work.
std::vector<Key> sorted_keys(Order& order, std::size_t rows) {
  std::vector<Key> keys(rows);
  const unsigned helpers = rows < kParallelRows ? 0 : platform::helper_threads();
  if (helpers == 0) {
    order.skip_in_ids(order.common_id_start(0, rows));
    sort_part(order, keys, 0, rows);
    return keys;
  }
  // The tasks cannot fail, so every one posted runs.
  platform::TaskPool pool(helpers);
  const std::size_t parts = std::size_t{pool.threads()} + 1;
  std::vector<std::size_t> bounds;
  for (std::size_t part = 0; part <= parts; ++part) bounds.push_back(rows * part / parts);
  std::vector<std::size_t> common(parts);
  for (std::size_t part = 0; part < parts; ++part) {
    (void)pool.post([&, part](unsigned) {
      common[part] = order.common_id_start(bounds[part], bounds[part + 1]);
      return Status{};
    });
  }
  (void)pool.wait();
  order.skip_in_ids(*std::min_element(common.begin(), common.end()));
  for (std::size_t part = 0; part < parts; ++part) {
    (void)pool.post([&, part](unsigned) {
      sort_part(order, keys, bounds[part], bounds[part + 1]);
      return Status{};
    });
  }
  (void)pool.wait();
  const auto less = [&](const Key& a, const Key& b) { return order.before(a, b); };
  std::vector<Key> merged(rows);
  while (bounds.size() > 2) {
    std::vector<std::size_t> next;
    for (std::size_t i = 0; i + 1 < bounds.size(); i += 2) {
      next.push_back(bounds[i]);
      const std::size_t begin = bounds[i];
      const std::size_t middle = bounds[i + 1];
      const std::size_t end = i + 2 < bounds.size() ? bounds[i + 2] : middle;
      (void)pool.post([&, begin, middle, end](unsigned) {
        const auto at = [&](std::size_t row) { return keys.begin() + static_cast<std::ptrdiff_t>(row); };
        std::merge(at(begin), at(middle), at(middle), at(end), merged.begin() + static_cast<std::ptrdiff_t>(begin), less);
        return Status{};
      });
    }
    next.push_back(rows);
    (void)pool.wait();
    keys.swap(merged);
    bounds = std::move(next);
  }
  return keys;
}

}  // namespace

records::ListedItems sort_listed(records::ListedItems list, ItemSort sort) {
  Order order(list, sort);
  std::vector<Key> keys = sorted_keys(order, list.size());
  std::vector<std::size_t> rows;
  rows.reserve(keys.size());
  for (const Key& key : keys) rows.push_back(key.row);
  keys = {};
  return std::move(list).reordered(rows);
}

}  // namespace larkspan::index
