// The blocks that turn one shown list into the next: applied to the old ids they give the new ones,
// the items both lists hold in the same order stay, and the count of blocks is bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listed_ids.hpp"
#include "shell/row_changes.hpp"

namespace larkspan::ui::shell {
namespace {

// The old ids with the blocks applied, bottom first, as the view applies them; the rows each block
// inserts are taken from the new list at their final place.
std::vector<std::string> apply(std::vector<std::string> ids, const std::vector<std::string>& after,
                               const std::vector<RowBlock>& blocks, int* kept) {
  int shift = 0;
  std::vector<int> new_first;
  for (const RowBlock& block : blocks) {
    new_first.push_back(block.old_first + shift);
    shift += block.new_count - block.old_count;
  }
  int staying = static_cast<int>(ids.size());
  for (std::size_t b = blocks.size(); b-- > 0;) {
    const RowBlock& block = blocks[b];
    ids.erase(ids.begin() + block.old_first, ids.begin() + block.old_first + block.old_count);
    ids.insert(ids.begin() + block.old_first, after.begin() + new_first[b],
               after.begin() + new_first[b] + block.new_count);
    staying -= block.old_count;
  }
  *kept = staying;
  return ids;
}

TEST(RowChanges, TheBlocksTurnTheOldListIntoTheNewAndKeepTheItemsInCommonOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
    int kept;  // rows that stay in place
    std::size_t blocks;
  };
  const std::vector<Case> cases{
      {"the same list", {"a", "b", "c"}, {"a", "b", "c"}, 3, 0},
      {"narrowed", {"a", "b", "c", "d", "e"}, {"b", "d"}, 2, 3},
      {"widened again", {"b", "d"}, {"a", "b", "c", "d", "e"}, 2, 3},
      {"one row gone", {"a", "b", "c"}, {"a", "c"}, 2, 1},
      {"one row moved to the top", {"a", "b", "c", "d"}, {"d", "a", "b", "c"}, 3, 2},
      {"reversed", {"a", "b", "c"}, {"c", "b", "a"}, 1, 2},
      {"nothing in common", {"a", "b"}, {"x", "y", "z"}, 0, 1},
      {"emptied", {"a", "b"}, {}, 0, 1},
      {"from empty", {}, {"a"}, 0, 1},
      {"an id listed twice", {"a", "b"}, {"a", "a", "b"}, 2, 1},
  };
  for (const Case& c : cases) {
    const std::vector<RowBlock> blocks = row_blocks(list_of(c.before), list_of(c.after), 32);
    int kept = 0;
    EXPECT_EQ(apply(c.before, c.after, blocks, &kept), c.after) << c.name;
    EXPECT_EQ(kept, c.kept) << c.name;
    EXPECT_EQ(blocks.size(), c.blocks) << c.name;
  }
}

// Every third of 30,000 rows kept: 10,000 gaps become at most 8 blocks, the rows between the joined
// blocks removed and inserted again.
TEST(RowChanges, ManyBlocksAreJoinedToTheMostGivenAcrossTheSmallestGaps) {
  std::vector<std::string> before;
  std::vector<std::string> after;
  for (int i = 0; i < 30000; ++i) {
    before.push_back("i" + std::to_string(i));
    if (i % 3 == 0 || (i >= 12000 && i < 12100)) after.push_back(before.back());
  }
  const std::vector<RowBlock> blocks = row_blocks(list_of(before), list_of(after), 8);
  EXPECT_EQ(blocks.size(), 8u);
  int kept = 0;
  EXPECT_EQ(apply(before, after, blocks, &kept), after);
  EXPECT_GE(kept, 100) << "the one long run that stays is not joined into a block";
}

}  // namespace
}  // namespace larkspan::ui::shell
