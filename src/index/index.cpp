#include "index/index.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "index/like_match.hpp"

namespace larkspan::index {

namespace {

constexpr const char* kJournalBatch = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";

// Rows hold an item's JSON and its search text, often a few KiB together: with large pages they stay
// on one page instead of spilling into overflow chains, and a refresh writes far fewer pages. Only a
// new, empty file takes it (before the journal batch fixes the file's format); an existing file keeps
// its page size.
constexpr const char* kPageSizeBatch = "PRAGMA page_size=65536;";

// No mapping of the file: a list reads its rows in the table's order, where copying the pages costs
// little, and a mapped file stays resident for as long as the connection (a list of 100,000 rows
// touches all of it, the size of the file). 16 MiB of cache holds the index pages a large batch keeps
// changing; a larger one only cost a store of 100,000 rows more (measured: 32 and 64 MiB slower,
// 8 MiB slower too).
constexpr const char* kCacheBatch = "PRAGMA mmap_size=0; PRAGMA cache_size=-16384;";

// Runs on every open: creates what is missing and leaves what exists as it is.
constexpr const char* kSchemaBatch =
    "CREATE TABLE IF NOT EXISTS settings (id INTEGER PRIMARY KEY CHECK(id=1), json TEXT NOT NULL);\n"
    "             CREATE TABLE IF NOT EXISTS items (\n"
    "                id TEXT PRIMARY KEY, kind TEXT NOT NULL, source TEXT NOT NULL,\n"
    "                game_dir TEXT, name TEXT NOT NULL, search TEXT NOT NULL,\n"
    "                size INTEGER, time_ms INTEGER, ownership TEXT NOT NULL,\n"
    "                available INTEGER NOT NULL, generation INTEGER NOT NULL, json TEXT NOT NULL);\n"
    "             CREATE INDEX IF NOT EXISTS items_kind_size ON items(kind,size);\n"
    "             CREATE INDEX IF NOT EXISTS items_kind_time ON items(kind,time_ms);\n"
    "             CREATE INDEX IF NOT EXISTS items_game ON items(game_dir);\n"
    "             CREATE INDEX IF NOT EXISTS items_source ON items(source);\n"
    "             CREATE TABLE IF NOT EXISTS annotations (\n"
    "                item_id TEXT PRIMARY KEY, favorite INTEGER NOT NULL DEFAULT 0,\n"
    "                tags_json TEXT NOT NULL DEFAULT '[]', search TEXT NOT NULL DEFAULT '', last_opened_ms INTEGER);\n"
    "             CREATE TABLE IF NOT EXISTS annotation_tags (\n"
    "                item_id TEXT NOT NULL, tag TEXT NOT NULL, tag_key TEXT NOT NULL,\n"
    "                PRIMARY KEY(item_id,tag_key));\n"
    "             CREATE INDEX IF NOT EXISTS annotation_tags_key ON annotation_tags(tag_key,item_id);\n"
    "             CREATE INDEX IF NOT EXISTS annotations_recent ON annotations(last_opened_ms);\n"
    "             PRAGMA user_version=2;";

bool is_utf8_without_nul(const std::string& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int64_t>(text.size());
  for (int64_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c <= 0) return false;  // ill-formed (negative) or NUL
  }
  return true;
}

Result<int64_t> read_user_version(sql::Connection& connection) {
  auto statement = connection.prepare("PRAGMA user_version");
  if (!statement) return statement.error();
  auto stepped = statement->step();
  if (!stepped) return stepped.error();
  if (*stepped != sql::StepResult::Row) return Error("PRAGMA user_version returned no rows");
  return statement->column_int64(0);
}

// The columns of each table, in order, as the schema batch creates them.
struct TableShape {
  const char* name;
  std::vector<std::string_view> columns;
};

const std::vector<TableShape>& table_shapes() {
  static const std::vector<TableShape> shapes = {
      {"settings", {"id", "json"}},
      {"items",
       {"id", "kind", "source", "game_dir", "name", "search", "size", "time_ms", "ownership", "available", "generation",
        "json"}},
      {"annotations", {"item_id", "favorite", "tags_json", "search", "last_opened_ms"}},
      {"annotation_tags", {"item_id", "tag", "tag_key"}},
  };
  return shapes;
}

// The first of the program's tables that exists with other columns than the schema gives it; a file
// holding one was not written by this program (the schema batch leaves an existing table as it is).
Result<std::optional<std::string>> misshapen_table(sql::Connection& connection) {
  for (const TableShape& shape : table_shapes()) {
    auto statement = connection.prepare(std::string("SELECT name FROM pragma_table_info('") + shape.name + "')");
    if (!statement) return statement.error();
    std::vector<std::string> columns;
    while (true) {
      auto stepped = statement->step();
      if (!stepped) return stepped.error();
      if (*stepped == sql::StepResult::Done) break;
      columns.push_back(statement->column_bytes(0));
    }
    if (columns.empty()) continue;  // made by the schema batch
    if (!std::equal(columns.begin(), columns.end(), shape.columns.begin(), shape.columns.end())) {
      return std::optional<std::string>(shape.name);
    }
  }
  return std::optional<std::string>();
}

}  // namespace

Result<Index> open(const std::filesystem::path& path, const OpenOptions& options) {
  sql::Failure* failure = options.failure;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return Error(ec.message());
  const std::string& text = absolute.native();
  if (!is_utf8_without_nul(text)) {
    return Error("index path is not Unicode text or holds a NUL character: " + path.string());
  }

  auto connection = sql::Connection::open(text, failure);
  if (!connection) return connection.error();
  // Every failure below comes from the connection: what lay behind it is read before it closes.
  const auto failed = [&](Error error) -> Error {
    if (failure != nullptr) *failure = connection->last_failure();
    return error;
  };
  const auto foreign = [&](Error error) -> Error {
    if (failure != nullptr) *failure = sql::Failure{0, 0, true};
    return error;
  };
  if (auto status = connection->wait_in_turns(options.turns, std::chrono::milliseconds(kBusyTimeoutMs)); !status) {
    return failed(status.error());
  }
  if (auto status = install_like(*connection); !status) return failed(status.error());

  auto version = read_user_version(*connection);
  if (!version) return failed(version.error());
  // A negative version is nothing this program or a newer one writes: the file is not an index.
  if (*version < 0) {
    return foreign(Error("索引格式版本 " + std::to_string(*version) + " 无效，不是本程序写入的索引"));
  }
  if (*version > kSchemaVersion) {
    return Error("索引格式版本 " + std::to_string(*version) +
                 " 高于此程序支持的版本 2；请使用更新的程序，不会覆盖现有索引");
  }

  // Read before anything is written, so that a file that is not one of ours is set aside as it was.
  Result<std::optional<std::string>> misshapen = misshapen_table(*connection);
  if (!misshapen) return failed(misshapen.error());
  if (*misshapen) return foreign(Error("索引表结构不符：" + **misshapen));

  if (*version == 0) {
    if (auto status = connection->exec(kPageSizeBatch); !status) return failed(status.error());
  }
  if (auto status = connection->exec(kJournalBatch); !status) return failed(status.error());
  if (auto status = connection->exec(kCacheBatch); !status) return failed(status.error());

  {
    // The batch reads before it writes; a deferred transaction would then fail at once with "database
    // is locked" while another connection writes, instead of waiting out the busy time-out.
    auto transaction = sql::Transaction::begin(*connection, "BEGIN IMMEDIATE");
    if (!transaction) return failed(transaction.error());
    if (auto status = connection->exec(kSchemaBatch); !status) return failed(status.error());
    if (auto status = transaction->commit(); !status) return failed(status.error());
  }
  return Index(std::move(*connection));
}

Result<Index> open(const std::filesystem::path& path) { return open(path, OpenOptions{}); }

}  // namespace larkspan::index
