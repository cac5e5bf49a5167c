#include "shell/row_changes.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace larkspan::ui::shell {

namespace {

bool same_ids(const records::ListedItems& before, const records::ListedItems& after) {
  if (before.size() != after.size()) return false;
  for (std::size_t row = 0; row < before.size(); ++row) {
    if (before.id(row) != after.id(row)) return false;
  }
  return true;
}

// Of the pairs (old row, new row), ordered by new row, the longest run whose old rows rise too.
std::vector<std::pair<int, int>> staying_rows(const std::vector<std::pair<int, int>>& pairs) {
  // A search that narrows the list, or its clearing, keeps the order of the items both lists hold:
  // every pair stays.
  const auto falls = std::adjacent_find(pairs.begin(), pairs.end(),
                                        [](const auto& a, const auto& b) { return a.first >= b.first; });
  if (falls == pairs.end()) return pairs;
  // tails[k]: the pair index ending the best run of length k + 1 found so far.
  std::vector<int> tails;
  std::vector<int> before(pairs.size(), -1);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const int old_row = pairs[i].first;
    const auto at = std::lower_bound(tails.begin(), tails.end(), old_row, [&](int tail, int row) {
      return pairs[static_cast<std::size_t>(tail)].first < row;
    });
    if (at != tails.begin()) before[i] = *(at - 1);
    if (at == tails.end()) {
      tails.push_back(static_cast<int>(i));
    } else {
      *at = static_cast<int>(i);
    }
  }
  std::vector<std::pair<int, int>> run(tails.size());
  for (int i = tails.empty() ? -1 : tails.back(), k = static_cast<int>(tails.size()) - 1; i >= 0;
       i = before[static_cast<std::size_t>(i)], --k) {
    run[static_cast<std::size_t>(k)] = pairs[static_cast<std::size_t>(i)];
  }
  return run;
}

// Joins neighbouring blocks until at most `most` are left; the gaps with the fewest staying rows go first.
std::vector<RowBlock> join_blocks(std::vector<RowBlock> blocks, std::size_t most) {
  most = std::max<std::size_t>(most, 1);
  if (blocks.size() <= most) return blocks;
  // gap[i]: the rows staying between block i and block i + 1.
  std::vector<std::size_t> order(blocks.size() - 1);
  std::iota(order.begin(), order.end(), 0);
  const auto gap = [&](std::size_t i) { return blocks[i + 1].old_first - (blocks[i].old_first + blocks[i].old_count); };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return gap(a) < gap(b); });
  std::vector<char> join(blocks.size() - 1, 0);
  for (std::size_t k = 0; k < blocks.size() - most; ++k) join[order[k]] = 1;
  std::vector<RowBlock> joined{blocks.front()};
  for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
    const RowBlock& next = blocks[i + 1];
    if (!join[i]) {
      joined.push_back(next);
      continue;
    }
    RowBlock& last = joined.back();
    const int between = next.old_first - (last.old_first + last.old_count);
    last.old_count = next.old_first + next.old_count - last.old_first;
    last.new_count += between + next.new_count;
  }
  return joined;
}

}  // namespace

std::vector<RowBlock> row_blocks(const records::ListedItems& before, const records::ListedItems& after, std::size_t most) {
  if (same_ids(before, after)) return {};
  std::vector<std::pair<int, int>> pairs;
  pairs.reserve(std::min(before.size(), after.size()));
  const std::vector<std::optional<std::size_t>> old_rows = before.rows_of_ids(after);
  for (std::size_t row = 0; row < after.size(); ++row) {
    if (const std::optional<std::size_t> old_row = old_rows[row]) {
      pairs.emplace_back(static_cast<int>(*old_row), static_cast<int>(row));
    }
  }
  std::vector<RowBlock> blocks;
  int old_next = 0;
  int new_next = 0;
  const auto add = [&](int old_row, int new_row) {
    if (old_row > old_next || new_row > new_next)
      blocks.push_back(RowBlock{old_next, old_row - old_next, new_row - new_next});
    old_next = old_row + 1;
    new_next = new_row + 1;
  };
  for (const auto& [old_row, new_row] : staying_rows(pairs)) add(old_row, new_row);
  add(static_cast<int>(before.size()), static_cast<int>(after.size()));
  return join_blocks(std::move(blocks), most);
}

}  // namespace larkspan::ui::shell
