// The refresh writer gathers single item writes in one transaction: what other connections see at
// each IndexChanged event, at a batch, at the end of a run and after a failed write.

#include <gtest/gtest.h>

#include <set>

#include "index/index.hpp"
#include "index/item_query.hpp"
#include "scanner/refresh_writer.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::scanner {
namespace {

using records::ItemKind;

struct WriterFixture : ::testing::Test {
  testing::TempDir dir;
  std::filesystem::path db = std::filesystem::canonical(dir.path()) / "index.db";
  Result<index::Index> index = index::open(db);
  std::atomic<bool> cancel{false};
  // What a second connection (the controller's) saw at each IndexChanged event.
  std::vector<std::set<std::string>> seen_at_index_changed;
  ScanWriter writer{*index, true, 7,
                    [this](RefreshEvent e) {
                      if (std::holds_alternative<IndexChangedEvent>(e)) seen_at_index_changed.push_back(ids_seen());
                      return true;
                    },
                    cancel};

  static records::Item item(const std::string& name) {
    records::Item out;
    out.kind = ItemKind::Mod;
    out.path = "/games/mods/" + name;
    out.root = "/games";
    out.source = "/games";
    out.name = name;
    out.id = "mod:/games/mods/" + name;
    return out;
  }

  std::set<std::string> ids_seen() {
    Result<index::Index> other = index::open(db);
    EXPECT_TRUE(other.ok());
    std::set<std::string> ids;
    if (!other.ok()) return ids;
    index::ItemQuery everything;
    Result<std::vector<records::Item>> items = index::query_items(*other, everything);
    EXPECT_TRUE(items.ok());
    if (items.ok()) {
      for (const records::Item& i : *items) ids.insert(i.name);
    }
    return ids;
  }
};

TEST_F(WriterFixture, WritesAreCommittedBeforeEveryIndexChangedAndAtTheEnd) {
  ASSERT_TRUE(index.ok());
  const auto start = ScanWriter::Clock::now();
  apply_scan_message_at(writer, ScanUpsert{item("a.jar")}, start);
  apply_scan_message_at(writer, ScanUpsertKeepingSize{item("b.jar")}, start);
  apply_scan_message_at(writer, ScanProgress{"p", 2, 4}, start);
  // Held back by the 200 ms throttle: no event, and nothing promised to other connections yet.
  apply_scan_message_at(writer, ScanUpsert{item("c.jar")}, start);
  apply_scan_message_at(writer, ScanProgress{"p", 3, 4}, start + std::chrono::milliseconds(10));
  ASSERT_EQ(seen_at_index_changed.size(), 1u);
  EXPECT_EQ(seen_at_index_changed[0], (std::set<std::string>{"a.jar", "b.jar"}));

  EXPECT_TRUE(finish_scan_writes(writer).ok());
  EXPECT_FALSE(writer.first_error.has_value());
  EXPECT_EQ(ids_seen(), (std::set<std::string>{"a.jar", "b.jar", "c.jar"}));
}

TEST_F(WriterFixture, ABatchFollowsPendingWritesInItsOwnTransaction) {
  ASSERT_TRUE(index.ok());
  apply_scan_message(writer, ScanUpsert{item("a.jar")});
  apply_scan_message(writer, ScanBatch{{item("b.jar")}});
  EXPECT_FALSE(writer.first_error.has_value()) << writer.first_error->chain();
  EXPECT_EQ(ids_seen(), (std::set<std::string>{"a.jar", "b.jar"}));
}

TEST_F(WriterFixture, AFailedWriteKeepsTheWritesBeforeItAndDropsTheRest) {
  ASSERT_TRUE(index.ok());
  apply_scan_message(writer, ScanUpsert{item("a.jar")});
  records::Item broken = item("broken.jar");
  broken.path = std::filesystem::path("/games/mods/\xff.jar");  // no UTF-8 form: the JSON writer refuses it
  apply_scan_message(writer, ScanUpsert{broken});
  ASSERT_TRUE(writer.first_error.has_value());
  EXPECT_TRUE(cancel.load());
  apply_scan_message(writer, ScanUpsert{item("late.jar")});
  (void)finish_scan_writes(writer);
  EXPECT_EQ(ids_seen(), (std::set<std::string>{"a.jar"}));
}

}  // namespace
}  // namespace larkspan::scanner
