#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>

#include "space/tree_map.hpp"

namespace larkspan::space {
namespace {

// Node 1 (a directory at /n holding `own` bytes itself) with one file child per size.
SpaceTree tree_with_children(std::initializer_list<uint64_t> sizes, uint64_t own = 0) {
  SpaceTree tree = new_tree(true);
  add_node(tree, "/n", 0, true, {}, kMaxNodes, true);
  tree.nodes[1].bytes = own;
  int i = 0;
  for (uint64_t size : sizes) {
    uint64_t c = add_node(tree, "/n/c" + std::to_string(i++), 1, false, {}, kMaxNodes, false);
    tree.nodes[c].bytes = size;
  }
  sum_totals(tree);
  return tree;
}

void expect_rect(const TileRect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-5);
  EXPECT_NEAR(r.y, y, 1e-5);
  EXPECT_NEAR(r.width, w, 1e-5);
  EXPECT_NEAR(r.height, h, 1e-5);
}

TEST(TreeMap, NoTilesForAnEmptyNodeOrAnIndexPastTheEnd) {
  SpaceTree tree = tree_with_children({0, 0});
  EXPECT_TRUE(tree_map_tiles(tree, 1, 1.8f).empty());
  EXPECT_TRUE(tree_map_tiles(tree, 99, 1.8f).empty());
}

TEST(TreeMap, BytesHeldByTheNodeItselfBecomeOneGroupedTile) {
  SpaceTree tree = tree_with_children({0, 0}, 500);
  auto tiles = tree_map_tiles(tree, 1, 1.8f);
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_FALSE(tiles[0].node.has_value());
  EXPECT_EQ(tiles[0].bytes, 500u);
  EXPECT_EQ(tiles[0].category, SpaceCategory::Other);
  expect_rect(tiles[0], 0, 0, 1, 1);
}

TEST(TreeMap, TwoChildrenSplitTheWidthByShare) {
  SpaceTree tree = tree_with_children({40, 60});
  auto tiles = tree_map_tiles(tree, 1, 1.8f);
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(tiles[0].node, 3u);  // the larger child first
  expect_rect(tiles[0], 0, 0, 0.6f, 1);
  expect_rect(tiles[1], 0.6f, 0, 0.4f, 1);
}

TEST(TreeMap, ThreeEqualChildrenStandSideBySideInChildOrder) {
  SpaceTree tree = tree_with_children({10, 10, 10});
  auto tiles = tree_map_tiles(tree, 1, 1.8f);
  ASSERT_EQ(tiles.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(tiles[i].node, 2u + i);
    expect_rect(tiles[i], i / 3.0f, 0, 1 / 3.0f, 1);
  }
}

TEST(TreeMap, TallAreasAreCutByHeight) {
  SpaceTree tree = tree_with_children({60, 40});
  auto tiles = tree_map_tiles(tree, 1, 0.5f);
  ASSERT_EQ(tiles.size(), 2u);
  expect_rect(tiles[0], 0, 0, 1, 0.6f);
  expect_rect(tiles[1], 0, 0.6f, 1, 0.4f);
}

TEST(TreeMap, AtMost255ChildTilesThenOneGroupedTile) {
  SpaceTree tree = new_tree(true);
  add_node(tree, "/n", 0, true, {}, kMaxNodes, true);
  for (int i = 0; i < 300; ++i) {
    uint64_t c = add_node(tree, "/n/c" + std::to_string(i), 1, false, {}, kMaxNodes, false);
    tree.nodes[c].bytes = 10;
  }
  sum_totals(tree);
  auto tiles = tree_map_tiles(tree, 1, 1.8f);
  ASSERT_EQ(tiles.size(), 256u);
  EXPECT_FALSE(tiles.back().node.has_value());
  EXPECT_EQ(tiles.back().bytes, 450u);
  double area = 0;
  for (const TileRect& t : tiles) area += static_cast<double>(t.width) * t.height;
  EXPECT_NEAR(area, 1.0, 1e-4);
}

TEST(TreeMap, ChildrenBelowOneTwoThousandthJoinTheGroupedTile) {
  auto exact = tree_map_tiles(tree_with_children({1999, 1}), 1, 1.8f);
  ASSERT_EQ(exact.size(), 2u);
  EXPECT_TRUE(exact[1].node.has_value());
  auto below = tree_map_tiles(tree_with_children({2000, 1}), 1, 1.8f);
  ASSERT_EQ(below.size(), 2u);
  EXPECT_FALSE(below[1].node.has_value());
  EXPECT_EQ(below[1].bytes, 1u);
}

TEST(TreeMap, AspectRatioIsClampedBetweenAQuarterAndEight) {
  // With the ratio clamped to 8 the area is wide: the first cut is by width.
  auto wide = tree_map_tiles(tree_with_children({60, 40}), 1, 20.0f);
  expect_rect(wide[0], 0, 0, 0.6f, 1);
  // 0.1 is used as 0.25: tall, cut by height.
  auto tall = tree_map_tiles(tree_with_children({60, 40}), 1, 0.1f);
  expect_rect(tall[0], 0, 0, 1, 0.6f);
  // Four equal children at ratio 20 (used as 8): a cut by width gives halves of width 4, which
  // are still wider than high, so all four stand side by side.
  auto four = tree_map_tiles(tree_with_children({1, 1, 1, 1}), 1, 20.0f);
  for (size_t i = 0; i < 4; ++i) expect_rect(four[i], i / 4.0f, 0, 0.25f, 1);
  // At ratio 2 the halves are squares, and a square is cut by width too.
  auto square = tree_map_tiles(tree_with_children({1, 1, 1, 1}), 1, 2.0f);
  expect_rect(square[0], 0, 0, 0.25f, 1);
}

TEST(TreeMap, ManyChildrenComeLargestFirst) {
  SpaceTree tree = new_tree(true);
  add_node(tree, "/n", 0, true, {}, kMaxNodes, true);
  for (int i = 0; i < 10000; ++i) {
    uint64_t c = add_node(tree, "/n/c" + std::to_string(i), 1, false, {}, kMaxNodes, false);
    tree.nodes[c].bytes = 1000 + (i * 7919) % 100000;
  }
  sum_totals(tree);
  auto tiles = tree_map_tiles(tree, 1, 1.8f);
  EXPECT_LE(tiles.size(), 256u);
  for (size_t i = 1; i + 1 < tiles.size(); ++i) EXPECT_GE(tiles[i - 1].bytes, tiles[i].bytes);
}

}  // namespace
}  // namespace larkspan::space
