#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/list_decoder.hpp"
#include "item_fixture.hpp"
#include "records/item.hpp"

namespace larkspan::index {
namespace {

struct StoredRow {
  std::string json;
  std::string tags_json;
};

// 1,000 rows, enough for several batches; every 97th row holds JSON that cannot be decoded and
// every 89th has tags that cannot be read.
std::vector<StoredRow> stored_rows() {
  std::vector<StoredRow> rows;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "item-" + std::to_string(i);
    auto json = records::write_item(testing::world("/mc/saves/" + name, name));
    EXPECT_TRUE(json.ok());
    StoredRow row{json.ok() ? *json : "", i % 3 == 0 ? "[\"Tag " + std::to_string(i) + "\"]" : "[]"};
    if (i % 97 == 5) row.json.resize(row.json.size() / 2);
    if (i % 89 == 7) row.tags_json = "{}";
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::string> expected_names() {
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    if (i % 97 != 5 && i % 89 != 7) names.push_back("item-" + std::to_string(i));
  }
  return names;
}

// Both forms: Item records, and the compact list whose rows read back as the same records.
TEST(ListDecoder, KeepsRowOrderAndLeavesOutDamagedRowsWithAnyNumberOfHelpers) {
  const std::vector<StoredRow> rows = stored_rows();
  for (unsigned helpers : {0U, 1U, 3U}) {
    for (const ListDecoder::Form form : {ListDecoder::Form::Items, ListDecoder::Form::Listed}) {
      SCOPED_TRACE(std::to_string(helpers) + (form == ListDecoder::Form::Items ? " items" : " listed"));
      ListDecoder decoder(helpers, form);
      for (size_t i = 0; i < rows.size(); ++i) {
        decoder.add_row(rows[i].json, i % 2 == 0, rows[i].tags_json,
                        i % 5 == 0 ? std::optional<int64_t>(i) : std::nullopt);
      }
      Result<std::vector<records::Item>> items = std::vector<records::Item>{};
      if (form == ListDecoder::Form::Items) {
        items = decoder.finish();
      } else if (auto listed = decoder.finish_listed(); listed.ok()) {
        items = listed->to_items();
      } else {
        items = listed.error();
      }
      ASSERT_TRUE(items.ok()) << items.error().message();
      EXPECT_EQ(testing::names(*items), expected_names());
      for (const records::Item& item : *items) {
        const int i = std::stoi(item.name.substr(5));
        EXPECT_EQ(item.favorite, i % 2 == 0) << i;
        EXPECT_EQ(item.last_opened_ms, i % 5 == 0 ? std::optional<int64_t>(i) : std::nullopt) << i;
        EXPECT_EQ(item.tags, i % 3 == 0 ? std::vector<std::string>{"Tag " + std::to_string(i)} : std::vector<std::string>{})
            << i;
      }
    }
  }
}

// The compact list reads texts in place; texts with escapes are unescaped aside, several in one row
// and in rows after each other, and must each keep their own text.
TEST(ListDecoder, TextsWithEscapesReadBackAsTheRecordsHeldThem) {
  std::vector<records::Item> written;
  for (int i = 0; i < 40; ++i) {
    records::Item item = testing::world("/mc/saves/a \"q\" \\ \u00e9 " + std::to_string(i), "");
    item.name = "Name\t\"" + std::to_string(i) + "\"\n名字";
    item.folder = "folder \\ " + std::to_string(i);
    item.ownership = "own\ner";
    item.metadata_status = "状态\n" + std::to_string(i % 3);
    item.version_id = "v\"" + std::to_string(i);
    item.icon = std::filesystem::path("/icons/\"" + std::to_string(i) + "\".png");
    item.content =
        records::ContentMetadata{"desc\n" + std::to_string(i), "id\"", "2.0", {"a\\", "b"}, {}, {}, "p\".png"};
    written.push_back(std::move(item));
  }
  ListDecoder decoder(2, ListDecoder::Form::Listed);
  for (const records::Item& item : written) {
    auto json = records::write_item(item);
    ASSERT_TRUE(json.ok());
    decoder.add_row(*json, false, "[\"t\\\"ag\"]", std::nullopt);
  }
  auto listed = decoder.finish_listed();
  ASSERT_TRUE(listed.ok()) << listed.error().message();
  const std::vector<records::Item> read = listed->to_items();
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    records::Item expected = written[i];
    expected.tags = {"t\"ag"};
    EXPECT_EQ(read[i], expected) << i;
  }
}

TEST(ListDecoder, ShortAndEmptyListsNeedNoHelper) {
  const std::vector<StoredRow> rows = stored_rows();
  ListDecoder empty(3);
  auto none = empty.finish();
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());

  ListDecoder short_list(3);
  for (size_t i = 0; i < 3; ++i) short_list.add_row(rows[i].json, false, rows[i].tags_json, std::nullopt);
  auto three = short_list.finish();
  ASSERT_TRUE(three.ok());
  EXPECT_EQ(testing::names(*three), (std::vector<std::string>{"item-0", "item-1", "item-2"}));
}

TEST(ListDecoder, AnUnfinishedListIsAbandonedWithoutWaitingForIt) {
  const std::vector<StoredRow> rows = stored_rows();
  ListDecoder decoder(2);
  for (const StoredRow& row : rows) decoder.add_row(row.json, false, row.tags_json, std::nullopt);
  // Leaving the scope stops the helpers; a hang or a use after free would show here (and under the
  // sanitizers).
}

}  // namespace
}  // namespace larkspan::index
