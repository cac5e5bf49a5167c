// The shown list's lookups by id: the row of the first item with an id, whatever the hashing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/listed_items.hpp"

namespace larkspan::ui::shell {
namespace {

// Sets only the id and the name; the name is what tells two rows with the same id apart.
records::Item item_with_id(std::string id, std::string name) {
  records::Item item;
  item.id = std::move(id);
  item.name = std::move(name);
  return item;
}

// Rows 0 to 1999 hold m0 to m1999, so the second m7 lands at row 2000 and the empty id at 2001.
// The large list gives a hashed lookup many entries to confuse.
TEST(ListedItems, AnIdFindsItsFirstRowAndAnUnlistedIdNone) {
  std::vector<records::Item> items;
  for (int i = 0; i < 2000; ++i) items.push_back(item_with_id("mod:/games/m" + std::to_string(i), "m"));
  items.push_back(item_with_id("mod:/games/m7", "second m7"));  // an id listed twice: the first counts
  items.push_back(item_with_id("", "no id"));
  const ListedItems list(std::move(items));

  struct Case {
    std::string id;
    std::optional<int> row;
  };
  // The misses are near ones: a number just past the end, a bare prefix of listed ids, and a
  // listed id in other letter case. An empty id is an ordinary key and finds its row.
  const Case cases[] = {{"mod:/games/m0", 0},    {"mod:/games/m1999", 1999}, {"mod:/games/m7", 7},
                        {"", 2001},              {"mod:/games/m2000", std::nullopt},
                        {"mod:/games/m", std::nullopt}, {"MOD:/games/m1", std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(list.row_of(c.id), c.row) << c.id;
    // Both lookups must agree, and find must point at the element inside the list, not at an equal
    // copy. The assertion before the comparison keeps an empty row from being dereferenced.
    const records::Item* found = list.find(c.id);
    ASSERT_EQ(found != nullptr, c.row.has_value()) << c.id;
    if (found != nullptr) EXPECT_EQ(found, &list[static_cast<std::size_t>(*c.row)]) << c.id;
  }
  EXPECT_EQ(list.find("mod:/games/m7")->name, "m");

  // With no items even the empty id has no row, so a miss cannot be mistaken for row 0.
  const ListedItems none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.row_of(""), std::nullopt);
  EXPECT_EQ(none.find("mod:/games/m0"), nullptr);
  EXPECT_EQ(none.begin(), none.end());
}

}  // namespace
}  // namespace larkspan::ui::shell
