/*
 * Checks the user's marks on index items: favorite, tags and the time of last opening. Saving
 * marks and recording an opening write the same row, so each must leave the other's values alone.
 * Tags live twice, as a JSON list in that row and as one row per tag, and the tests read both.
 * When a path changes, the marks move to the ids under the new path, merging with marks already
 * there. Items must be stored before they can be marked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/annotations.hpp"
#include "index/item_query.hpp"
#include "index/item_store.hpp"
#include "item_fixture.hpp"
#include "sql_helpers.hpp"

namespace larkspan::index {
namespace {

using records::ItemKind;
using testing::column_texts;
using testing::IndexTest;
using testing::make_item;
using testing::single_text;
using testing::world;

using Annotations = IndexTest;

// Used with "标", three bytes in UTF-8, so 128 repeats are 384 bytes; this shows that the tag limit
// counts characters.
std::string repeat(const std::string& unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  return text;
}

// Gives t0, t1 and so on, which are distinct even when case is ignored.
std::vector<std::string> numbered(int count, const char* prefix = "t") {
  std::vector<std::string> tags;
  for (int i = 0; i < count; ++i) tags.push_back(prefix + std::to_string(i));
  return tags;
}

TEST_F(Annotations, TagsAreTrimmedAndKeptOncePerKey) {
  auto a = world("/mc/saves/a");
  store({a});
  ASSERT_TRUE(set_annotations(index(), a.id, true, {"  Red ", "red", "Blue", ""}).ok());
  // The JSON list keeps the spelling first given, so "Red" stands and "red" is dropped as the same
  // key. The search text is built from the lower-case form, and the empty tag leaves no trace.
  EXPECT_EQ(single_text(index(), "SELECT favorite||' '||tags_json||' '||search FROM annotations"),
            "1 [\"Red\",\"Blue\"] red blue");
  EXPECT_EQ(column_texts(index(), "SELECT tag||'/'||tag_key FROM annotation_tags ORDER BY rowid"),
            (std::vector<std::string>{"Red/red", "Blue/blue"}));
}

TEST_F(Annotations, TagLimits) {
  auto a = world("/mc/saves/a");
  store({a});
  auto sixty_five_with_case_twin = numbered(64);
  // "T3" has the same key as "t3", so 65 given tags are only 64 different ones.
  sixty_five_with_case_twin.push_back("T3");
  struct Case {
    const char* name;
    std::vector<std::string> tags;
    bool accepted;
  };
  const Case cases[] = {
      {"64 tags", numbered(64), true},
      {"65 tags", numbered(65), false},
      {"65 given, two differ only in case", sixty_five_with_case_twin, true},
      {"128 Chinese characters", {repeat("标", 128)}, true},
      {"129 characters", {repeat("标", 129)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both tables are emptied so that the counts below belong to this case alone.
    testing::exec(index(), "DELETE FROM annotations; DELETE FROM annotation_tags");
    auto status = set_annotations(index(), a.id, true, c.tags);
    EXPECT_EQ(status.ok(), c.accepted);
    if (c.accepted) {
      // The twin case gives 65 tags but stores 64, hence the minimum; the single long tag gives 1.
      EXPECT_EQ(single_text(index(), "SELECT COUNT(*) FROM annotation_tags"),
                std::to_string(std::min<size_t>(c.tags.size(), kMaxTags)));
    } else {
      EXPECT_EQ(status.error().message(), "标签最多 64 个，每个标签最多 128 个字符");
      // A refused save must not leave a row behind, not even one with the favorite mark.
      EXPECT_EQ(single_text(index(), "SELECT COUNT(*) FROM annotations"), "0");
    }
  }
}

TEST_F(Annotations, RequireAnItemRow) {
  // Both calls need the item to be in the index already and must fail without creating an
  // annotations row.
  for (auto status : {set_annotations(index(), "world:/none", true, {}), mark_opened(index(), "world:/none")}) {
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), "索引条目不存在：world:/none");
  }
  EXPECT_EQ(single_text(index(), "SELECT COUNT(*) FROM annotations"), "0");
}

TEST_F(Annotations, SavingAndOpeningKeepEachOthersValues) {
  auto a = world("/mc/saves/a");
  store({a});
  ASSERT_TRUE(mark_opened(index(), a.id).ok());
  // Opening an item without marks creates its row with defaults: not a favorite, an empty list and
  // an empty search text.
  EXPECT_EQ(single_text(index(),
                        "SELECT favorite||' '||tags_json||' '||search||'|'||(last_opened_ms>0) FROM annotations"),
            "0 [] |1");
  const std::string opened = single_text(index(), "SELECT last_opened_ms FROM annotations");

  ASSERT_TRUE(set_annotations(index(), a.id, true, {"x"}).ok());
  // Clearing the marks after setting them must keep the opening time, compared below with the
  // value read before.
  ASSERT_TRUE(set_annotations(index(), a.id, false, {}).ok());
  EXPECT_EQ(single_text(index(), "SELECT favorite||' '||tags_json||' '||last_opened_ms FROM annotations"),
            "0 [] " + opened);
  EXPECT_EQ(single_text(index(), "SELECT COUNT(*) FROM annotation_tags"), "0");
}

class Carry : public IndexTest {
 protected:
  void mark(const records::Item& item, bool favorite, std::vector<std::string> tags,
            std::optional<int64_t> opened = std::nullopt) {
    ASSERT_TRUE(set_annotations(index(), item.id, favorite, tags).ok());
    if (opened) {
      // Sets the time directly, because recording an opening would store the current time and the
      // tests need known values.
      testing::exec(index(), ("UPDATE annotations SET last_opened_ms=" + std::to_string(*opened) + " WHERE item_id='" +
                              item.id + "'")
                                 .c_str());
    }
  }
  // "id favorite tags_json last_opened" per annotations row, by id.
  std::vector<std::string> marks() {
    // A null joined with || makes the whole SQL text null, so an item that was not opened shows
    // "-" instead.
    return column_texts(index(),
                        "SELECT item_id||' '||favorite||' '||tags_json||' '||COALESCE(last_opened_ms,'-') "
                        "FROM annotations ORDER BY item_id");
  }
  std::vector<std::string> tag_rows() {
    return column_texts(index(),
                        "SELECT item_id||' '||tag||' '||tag_key FROM annotation_tags ORDER BY item_id,tag_key");
  }
};

TEST_F(Carry, ARenamedWorldTakesItsDataPacksAlong) {
  auto w = world("/mc/saves/World");
  auto pack = make_item(ItemKind::DataPack, "/mc/saves/World/datapacks/p.zip");
  auto sibling = world("/mc/saves/World2");
  auto plain = world("/mc/saves/World/unmarked");  // concerned, without marks
  store({w, pack, sibling, plain});
  mark(w, true, {"Main"}, 50);
  mark(pack, false, {"pack"});
  mark(sibling, true, {"other"});

  // World2 begins with the same characters but is not below World, so it keeps its id. The
  // unmarked child comes out with an empty row at its new id.
  ASSERT_TRUE(carry_annotations(index(), "/mc/saves/World", "/mc/saves/Renamed").ok());
  EXPECT_EQ(marks(), (std::vector<std::string>{
                         "data_pack:/mc/saves/Renamed/datapacks/p.zip 0 [\"pack\"] -",
                         "world:/mc/saves/Renamed 1 [\"Main\"] 50",
                         "world:/mc/saves/Renamed/unmarked 0 [] -",
                         "world:/mc/saves/World2 1 [\"other\"] -",
                     }));
  EXPECT_EQ(tag_rows(), (std::vector<std::string>{
                            "data_pack:/mc/saves/Renamed/datapacks/p.zip pack pack",
                            "world:/mc/saves/Renamed Main main",
                            "world:/mc/saves/World2 other other",
                        }));
  // The item rows are left for the next refresh.
  EXPECT_TRUE(item_exists(index(), w.id).ok());
}

TEST_F(Carry, OntoAnIdThatHasMarksMerges) {
  auto moved = world("/mc/saves/A");
  auto target = world("/backup/A");
  store({moved, target});
  mark(moved, false, {"Mine", "Shared"}, 10);
  mark(target, true, {"shared", "Theirs"}, 20);

  // Favorite holds if either side has it, and the later time wins, 20 over 10. Tags of the moved
  // item come first, so its spelling "Shared" replaces "shared". Only the target's row remains.
  ASSERT_TRUE(carry_annotations(index(), "/mc/saves/A", "/backup/A").ok());
  EXPECT_EQ(marks(), (std::vector<std::string>{"world:/backup/A 1 [\"Mine\",\"Shared\",\"Theirs\"] 20"}));
  EXPECT_EQ(tag_rows(), (std::vector<std::string>{"world:/backup/A Mine mine", "world:/backup/A Shared shared",
                                                  "world:/backup/A Theirs theirs"}));
}

TEST_F(Carry, MergedTagsMayExceedTheLimit) {
  auto moved = world("/mc/saves/A");
  auto target = world("/mc/saves/B");
  store({moved, target});
  mark(moved, false, numbered(40, "m"));
  mark(target, false, numbered(40, "t"));
  // 40 + 40 gives 80 tags, above the 64 that a save accepts. Moving keeps them all, so no tag is
  // lost.
  ASSERT_TRUE(carry_annotations(index(), "/mc/saves/A", "/mc/saves/B").ok());
  EXPECT_EQ(single_text(index(), "SELECT COUNT(*) FROM annotation_tags WHERE item_id='world:/mc/saves/B'"), "80");
}

TEST_F(Carry, AnUnchangedIdWritesNothing) {
  auto w = world("/mc/saves/A");
  store({w});
  mark(w, true, {"x"});
  const auto before = marks();
  // Old and new ids are equal here; a move that wrote the new row and then deleted the old one
  // would erase the marks.
  ASSERT_TRUE(carry_annotations(index(), "/mc/saves/A", "/mc/saves/A").ok());
  EXPECT_EQ(marks(), before);
}

TEST_F(Carry, ChildrenWhosePathSpellsTheOldPathDifferentlyKeepTheirOwnPlaces) {
  // A folder name holding a byte that is not UTF-8 has the same comparison key as one holding U+FFFD.
  // The children match the old key without their paths starting with the old path; each must still land
  // on its own new id instead of all of them collapsing onto the new path.
  const std::filesystem::path old_path = "/mc/saves/W\xff";
  // U+FFFD takes three bytes where the old path has one. Cutting the old path's byte length off
  // the child's path would therefore cut in the wrong place.
  auto a = world("/mc/saves/W\xEF\xBF\xBD/a");
  auto b = world("/mc/saves/W\xEF\xBF\xBD/b");
  store({a, b});
  mark(a, true, {"a"});
  mark(b, false, {"b"});
  ASSERT_TRUE(carry_annotations(index(), old_path, "/mc/saves/New").ok());
  EXPECT_EQ(marks(),
            (std::vector<std::string>{"world:/mc/saves/New/a 1 [\"a\"] -", "world:/mc/saves/New/b 0 [\"b\"] -"}));
}

TEST_F(Carry, ATargetWithDamagedTagsRollsBack) {
  auto moved = world("/mc/saves/A");
  store({moved});
  mark(moved, true, {"x"});
  // Written by SQL because a save takes only strings; the number in the list makes the merge fail.
  testing::exec(index(), "INSERT INTO annotations(item_id,tags_json) VALUES('world:/mc/saves/B','[1]')");
  const auto before = marks();
  auto status = carry_annotations(index(), "/mc/saves/A", "/mc/saves/B");
  ASSERT_FALSE(status.ok());
  // The failure must leave both rows as they were, and the moved item keeps its tag row too.
  EXPECT_EQ(marks(), before);
  EXPECT_EQ(tag_rows(), (std::vector<std::string>{"world:/mc/saves/A x x"}));
}

}  // namespace
}  // namespace larkspan::index
