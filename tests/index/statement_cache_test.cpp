#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "index/sqlite_db.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::index::sql {
namespace {

// A connection to a write-ahead-logged file with the rows 1, 2 and 3 in table t.
class StatementCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open(path().native());
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    connection_.emplace(std::move(*opened));
    auto created = connection_->exec(
        "PRAGMA journal_mode=WAL; CREATE TABLE t(n INTEGER); INSERT INTO t VALUES(1),(2),(3);");
    ASSERT_TRUE(created.ok()) << created.error().message();
  }
  std::filesystem::path path() const { return dir_.path() / "cache.db"; }
  std::filesystem::path wal() const { return dir_.path() / "cache.db-wal"; }
  Connection& connection() { return *connection_; }
  void close() { connection_.reset(); }

  // Steps once and reads column 0, or -1 when the statement is done.
  static int64_t next_value(Statement& statement) {
    auto stepped = statement.step();
    EXPECT_TRUE(stepped.ok());
    if (!stepped.ok() || *stepped == StepResult::Done) return -1;
    return *statement.column_int64(0);
  }

 private:
  larkspan::testing::TempDir dir_;
  std::optional<Connection> connection_;
};

constexpr std::string_view kFrom = "SELECT n, ?2 FROM t WHERE n>=?1 ORDER BY n";

TEST_F(StatementCacheTest, AKeptStatementComesBackResetAndWithoutItsParameters) {
  sqlite3_stmt* kept = nullptr;
  {
    auto first = connection().cached(kFrom);
    ASSERT_TRUE(first.ok());
    kept = first->handle();
    ASSERT_TRUE(first->bind_int64(1, 2).ok());
    ASSERT_TRUE(first->bind_text(2, "bound").ok());
    EXPECT_EQ(next_value(*first), 2);
    // Left in the middle of its rows.
  }
  auto again = connection().cached(kFrom);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->handle(), kept);
  // ?1 unbound is NULL, and n>=NULL holds for no row: a parameter of the earlier caller would find 2 and 3.
  EXPECT_EQ(next_value(*again), -1);
  ASSERT_TRUE(again->reset().ok());
  ASSERT_TRUE(again->bind_int64(1, 1).ok());
  EXPECT_EQ(next_value(*again), 1);
  EXPECT_TRUE(again->column_is_null(1));
}

TEST_F(StatementCacheTest, ANestedCallDoesNotDisturbTheOuterCallersRows) {
  auto outer = connection().cached(kFrom);
  ASSERT_TRUE(outer.ok());
  ASSERT_TRUE(outer->bind_int64(1, 1).ok());
  EXPECT_EQ(next_value(*outer), 1);
  {
    auto inner = connection().cached(kFrom);
    ASSERT_TRUE(inner.ok());
    EXPECT_NE(inner->handle(), outer->handle());
    ASSERT_TRUE(inner->bind_int64(1, 3).ok());
    EXPECT_EQ(next_value(*inner), 3);
    EXPECT_EQ(next_value(*inner), -1);
  }
  std::vector<int64_t> rest;
  for (int64_t value = next_value(*outer); value != -1; value = next_value(*outer)) rest.push_back(value);
  EXPECT_EQ(rest, (std::vector<int64_t>{2, 3}));
  sqlite3_stmt* kept = outer->handle();
  outer = connection().prepare("SELECT 1");  // gives the kept statement back
  auto after = connection().cached(kFrom);
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after->handle(), kept);
}

// The last connection to a write-ahead-logged file removes the log when it really closes, which SQLite
// puts off while any statement of the connection is not finalized.
TEST_F(StatementCacheTest, ClosingTheConnectionFinalizesEveryStatementItPrepared) {
  // More texts than the cache keeps: the later ones are statements of their own.
  for (int i = 0; i < static_cast<int>(StatementCache::kCapacity) + 6; ++i) {
    auto statement = connection().cached("SELECT " + std::to_string(i) + " + COUNT(*) FROM t");
    ASSERT_TRUE(statement.ok());
    auto value = single_integer(*statement);
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(*value, i + 3);
  }
  auto insert = connection().cached("INSERT INTO t VALUES(?1)");
  ASSERT_TRUE(insert.ok());
  ASSERT_TRUE(insert->bind_int64(1, 4).ok());
  ASSERT_TRUE(insert->run().ok());
  ASSERT_TRUE(std::filesystem::exists(wal()));
  insert = Error("dropped");

  auto still_lent = connection().cached(kFrom);
  ASSERT_TRUE(still_lent.ok());
  close();
  EXPECT_TRUE(std::filesystem::exists(wal())) << "closed while a statement was still in use";
  still_lent = Error("dropped");
  EXPECT_FALSE(std::filesystem::exists(wal()));

  auto reopened = Connection::open(path().native());
  ASSERT_TRUE(reopened.ok());
  auto count = reopened->prepare("SELECT COUNT(*) FROM t");
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(*single_integer(*count), 4);
}

}  // namespace
}  // namespace larkspan::index::sql
