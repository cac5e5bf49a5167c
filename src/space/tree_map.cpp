/*
 * Lays out a node's children as rectangles with areas in proportion to their bytes. tree_map_tiles
 * picks and sorts the children, groups the small and surplus ones into one entry, and has
 * split_layout divide a rectangle of the wanted proportions, which it then scales to the unit
 * square.
 */
#include "space/tree_map.hpp"

#include <algorithm>
#include <span>

namespace larkspan::space {

namespace {

void split(std::span<const TileEntry> entries, float x, float y, float width, float height, std::vector<TileRect>& out) {
  for (;;) {
    if (entries.empty()) return;
    if (entries.size() == 1) {
      const TileEntry& e = entries.front();
      out.push_back(TileRect{e.node, e.bytes, e.category, x, y, width, height});
      return;
    }
    double total = 0;
    for (const TileEntry& e : entries) total += static_cast<double>(e.bytes);
    const double half = total * 0.5;
    size_t prefix = 0;
    double prefix_sum = 0;
    // Takes entries until they reach half the total, but leaves at least one for the rest, so both
    // parts are non-empty and the splitting ends. Sizes 6, 3 and 1 have half 5: the head is the 6
    // alone, with share 0.6.
    while (prefix < entries.size() - 1) {
      prefix_sum += static_cast<double>(entries[prefix].bytes);
      ++prefix;
      if (prefix_sum >= half) break;
    }
    const float share = static_cast<float>(total > 0 ? prefix_sum / total : 0.0);
    std::span<const TileEntry> head = entries.first(prefix);
    std::span<const TileEntry> rest = entries.subspan(prefix);
    // Cuts across the longer side to avoid thin strips. The head is laid out by recursion and the
    // rest by the next round of the loop, which keeps the output in entry order.
    if (width >= height) {
      split(head, x, y, width * share, height, out);
      x = x + width * share;
      width = width * (1.0f - share);
    } else {
      split(head, x, y, width, height * share, out);
      y = y + height * share;
      height = height * (1.0f - share);
    }
    entries = rest;
  }
}

}  // namespace

void split_layout(const std::vector<TileEntry>& entries, float x, float y, float width, float height,
                  std::vector<TileRect>& out) {
  split(std::span<const TileEntry>(entries), x, y, width, height, out);
}

std::vector<TileRect> tree_map_tiles(const SpaceTree& tree, uint64_t node, float aspect_ratio) {
  std::vector<TileRect> out;
  if (node >= tree.nodes.size()) return out;
  const SpaceNode& parent = tree.nodes[node];
  if (parent.bytes == 0) return out;

  std::vector<uint64_t> candidates;
  candidates.reserve(parent.children.size());
  uint64_t candidate_sum = 0;
  for (uint64_t child : parent.children) {
    if (child < tree.nodes.size() && tree.nodes[child].bytes > 0) {
      candidates.push_back(child);
      candidate_sum = saturating_add(candidate_sum, tree.nodes[child].bytes);
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](uint64_t a, uint64_t b) { return tree.nodes[a].bytes > tree.nodes[b].bytes; });

  // Bytes of the node that no child accounts for, such as files without a node of their own; they
  // join the grouped tile.
  uint64_t rest = parent.bytes > candidate_sum ? parent.bytes - candidate_sum : 0;
  std::vector<TileEntry> entries;
  entries.reserve(std::min(candidates.size(), kMaxChildTiles) + 1);
  const double parent_bytes = static_cast<double>(parent.bytes);
  for (uint64_t child : candidates) {
    const SpaceNode& c = tree.nodes[child];
    // A child below 0.05 percent is grouped: under 500 bytes in a parent of 1,000,000.
    if (entries.size() >= kMaxChildTiles || static_cast<double>(c.bytes) / parent_bytes < 0.0005) {
      rest = saturating_add(rest, c.bytes);
    } else {
      entries.push_back(TileEntry{child, c.bytes, c.category});
    }
  }
  if (rest > 0) entries.push_back(TileEntry{std::nullopt, rest, SpaceCategory::Other});

  // Limits the ratio to 0.25 through 8, which also rules out dividing by zero below; a NaN becomes
  // 0.25.
  const float ratio = std::min(8.0f, std::max(0.25f, aspect_ratio));
  out.reserve(entries.size());
  split_layout(entries, 0.0f, 0.0f, ratio, 1.0f, out);
  for (TileRect& r : out) {
    // The layout was ratio wide and 1 high, so only the horizontal values are scaled: with ratio
    // 2, x = 1.5 becomes 0.75.
    r.x /= ratio;
    r.width /= ratio;
  }
  return out;
}

}  // namespace larkspan::space
