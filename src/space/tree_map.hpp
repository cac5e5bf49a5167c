#pragma once
// Tree-map layout of one node's children: rectangles in the unit square, largest child first.

#include <cstdint>
#include <optional>
#include <vector>

#include "space/space_tree.hpp"

namespace larkspan::space {

struct TileRect {
  std::optional<uint64_t> node;  // absent for the grouped tile of small or surplus children
  uint64_t bytes = 0;
  SpaceCategory category = SpaceCategory::Other;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

struct TileEntry {
  std::optional<uint64_t> node;
  uint64_t bytes = 0;
  SpaceCategory category = SpaceCategory::Other;
};

// Most child tiles of one node; a grouped tile may follow them.
inline constexpr size_t kMaxChildTiles = 255;

std::vector<TileRect> tree_map_tiles(const SpaceTree& tree, uint64_t node, float aspect_ratio);

// Lays the entries out in the rectangle by halving splits, appending one rectangle per entry in order.
void split_layout(const std::vector<TileEntry>& entries, float x, float y, float width, float height,
                  std::vector<TileRect>& out);

}  // namespace larkspan::space
