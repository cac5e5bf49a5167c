#include "index/item_store.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <unordered_set>

#include "index/item_query.hpp"
#include "index/row_encoder.hpp"
#include "index/text_fold.hpp"
#include "paths/paths.hpp"
#include "platform/helper_threads.hpp"

namespace larkspan::index {

namespace {

constexpr std::string_view kUpsert =
    "INSERT INTO items(id,kind,source,game_dir,name,search,size,time_ms,ownership,available,generation,json)\n"
    "             VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)\n"
    "             ON CONFLICT(id) DO UPDATE SET kind=excluded.kind,source=excluded.source,game_dir=excluded.game_dir,\n"
    "                name=excluded.name,search=excluded.search,size=excluded.size,time_ms=excluded.time_ms,\n"
    "                ownership=excluded.ownership,available=excluded.available,generation=excluded.generation,"
    "json=excluded.json";

constexpr std::string_view kGenerationTouch = "UPDATE items SET generation=?1 WHERE id=?2";

// The longest a batch lets the writers waiting for the lock go first before it takes the lock again.
constexpr std::chrono::milliseconds kLetInLimit{250};

constexpr std::string_view kOfflineStatus = "缓存条目：来源目录不可访问；保留历史索引，重新连接后刷新";

void append_joined(std::string& out, const std::vector<std::string>& parts) {
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += ' ';
    out += parts[i];
  }
}

std::string content_text(const records::Item& item) {
  std::string text;
  if (!item.content) return text;
  const records::ContentMetadata& c = *item.content;
  text += c.description.value_or("");
  text += ' ';
  text += c.declared_id.value_or("");
  text += ' ';
  text += c.declared_version.value_or("");
  text += ' ';
  append_joined(text, c.authors);
  text += ' ';
  append_joined(text, c.loaders);
  text += ' ';
  append_joined(text, c.compatibility);
  return text;
}

// Binds the upsert's twelve values; the statement is reused across a batch.
Status write_item_row(sql::Statement& upsert, const records::Item& item, const EncodedRow& encoded, int64_t generation) {
  if (!encoded.json) return encoded.json.error();
  std::optional<int64_t> size;
  if (item.size) {
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    size = static_cast<int64_t>(*item.size > kMax ? kMax : *item.size);
  }
  const std::optional<int64_t> time_ms = item.last_played_ms ? item.last_played_ms : item.modified_ms;

  Status status = upsert.reset();
  if (status) status = upsert.bind_text(1, item.id);
  if (status) status = upsert.bind_text(2, records::item_kind_index_text(item.kind));
  if (status) status = upsert.bind_text(3, item.source);
  if (status) status = upsert.bind_optional_text(4, encoded.game_dir);
  if (status) status = upsert.bind_text(5, item.name);
  if (status) status = upsert.bind_text(6, encoded.search);
  if (status) status = upsert.bind_optional_int64(7, size);
  if (status) status = upsert.bind_optional_int64(8, time_ms);
  if (status) status = upsert.bind_text(9, item.ownership);
  if (status) status = upsert.bind_int64(10, item.available ? 1 : 0);
  if (status) status = upsert.bind_int64(11, generation);
  if (status) status = upsert.bind_text(12, *encoded.json);
  if (status) status = upsert.run();
  return status;
}

// The transactions of a batch written in turns: each is committed once it has written for three
// quarters of `longest` (looked at every few rows; writing out its pages at the commit takes a good
// part of the rest), and the writers waiting for the lock go first before the next one begins.
// Without a limit the batch is one transaction.
class BatchTransactions {
 public:
  BatchTransactions(Index& index, std::optional<std::chrono::milliseconds> longest)
      : index_(index), longest_(longest ? std::optional<std::chrono::milliseconds>(*longest * 3 / 4) : std::nullopt) {}

  Status begin() {
    if (longest_) index_.connection().let_waiting_writers_in(kLetInLimit);
    auto transaction = sql::Transaction::begin(index_.connection(), "BEGIN IMMEDIATE");
    if (!transaction) return transaction.error();
    open_.emplace(std::move(*transaction));
    since_ = std::chrono::steady_clock::now();
    rows_ = 0;
    return {};
  }

  // Called once per row written or touched.
  Status row_done() {
    if (!longest_ || ++rows_ % kRowsPerLook != 0) return {};
    if (std::chrono::steady_clock::now() - since_ < *longest_) return {};
    if (Status committed = commit(); !committed) return committed;
    return begin();
  }

  Status commit() {
    if (!open_) return {};
    Status committed = open_->commit();
    open_.reset();  // rolls back only when the commit failed
    return committed;
  }

  // Rolls the open transaction back; a failing ROLLBACK is reported in place of `cause`.
  Status fail(Status cause) {
    if (open_) {
      if (Status rolled_back = open_->rollback(); !rolled_back) cause = rolled_back;
      open_.reset();
    }
    return cause;
  }

 private:
  static constexpr unsigned kRowsPerLook = 32;

  Index& index_;
  std::optional<std::chrono::milliseconds> longest_;  // of the writing, before the commit
  std::optional<sql::Transaction> open_;
  std::chrono::steady_clock::time_point since_;
  unsigned rows_ = 0;
};

Result<bool> table_has_rows(Index& index) {
  auto statement = index.connection().cached("SELECT EXISTS(SELECT 1 FROM items)");
  if (!statement) return statement.error();
  auto exists = sql::single_integer(*statement);
  if (!exists) return exists.error();
  return *exists != 0;
}

// Positions of the items that have no row yet, in order. Of several items with one id only the first
// is kept: it is the one a row-by-row store would write, the others would only find its row.
Result<std::vector<std::size_t>> advance_existing_rows(Index& index, const std::vector<records::Item>& items,
                                                       int64_t generation, BatchTransactions& transactions) {
  // In an empty table (the first refresh) no touch could change a row; the batch's own transaction
  // keeps it empty until the rows below are written.
  auto any_row = table_has_rows(index);
  if (!any_row) return any_row.error();
  auto touch = index.connection().cached(kGenerationTouch);
  if (!touch) return touch.error();
  std::vector<std::size_t> missing;
  std::unordered_set<std::string_view> missing_ids;
  missing_ids.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!*any_row) {
      if (missing_ids.insert(items[i].id).second) missing.push_back(i);
      continue;
    }
    Status status = touch->reset();
    if (status) status = touch->bind_int64(1, generation);
    if (status) status = touch->bind_text(2, items[i].id);
    if (status) status = touch->run();
    if (!status) return status.error();
    if (index.connection().changes() == 0 && missing_ids.insert(items[i].id).second) missing.push_back(i);
    if (Status turned = transactions.row_done(); !turned) return turned.error();
  }
  return missing;
}

Status run_batch(Index& index, const std::vector<records::Item>& items, int64_t generation,
                 BatchTransactions& transactions) {
  auto missing = advance_existing_rows(index, items, generation, transactions);
  if (!missing) return missing.error();
  if (missing->empty()) return {};
  auto upsert = index.connection().cached(kUpsert);
  if (!upsert) return upsert.error();
  RowEncoder encoder(items, *missing, platform::helper_threads());
  for (std::size_t position = 0; position < missing->size(); ++position) {
    const records::Item& item = items[(*missing)[position]];
    if (auto written = write_item_row(*upsert, item, encoder.row(position), generation); !written) return written;
    if (Status turned = transactions.row_done(); !turned) return turned;
  }
  return {};
}

Status store_batch(Index& index, const std::vector<records::Item>& items, int64_t generation,
                   std::optional<std::chrono::milliseconds> longest) {
  BatchTransactions transactions(index, longest);
  if (Status begun = transactions.begin(); !begun) return begun;
  if (Status status = run_batch(index, items, generation, transactions); !status) return transactions.fail(status);
  return transactions.commit();
}

}  // namespace

std::string item_search_text(const records::Item& item) {
  const std::string content = content_text(item);
  std::string text;
  text.reserve(item.name.size() + item.folder.size() + item.path.native().size() + item.root.native().size() +
               item.ownership.size() + content.size() + 64);
  text += item.name;
  text += ' ';
  text += item.folder;
  text += ' ';
  text += paths::display_text(item.path);
  text += ' ';
  text += paths::display_text(item.root);
  text += ' ';
  text += item.ownership;
  text += ' ';
  text += item.version_id.value_or("");
  text += ' ';
  text += item.game_version.value_or("");
  text += ' ';
  text += content;
  return lower_case(text);
}

Status upsert_item(Index& index, const records::Item& item, int64_t generation) {
  return upsert_encoded_item(index, item, encode_row(item), generation);
}

Status upsert_encoded_item(Index& index, const records::Item& item, const EncodedRow& row, int64_t generation) {
  auto upsert = index.connection().cached(kUpsert);
  if (!upsert) return upsert.error();
  return write_item_row(*upsert, item, row, generation);
}

Status store_items(Index& index, const std::vector<records::Item>& items, int64_t generation) {
  return store_batch(index, items, generation, std::nullopt);
}

Status store_items_in_turns(Index& index, const std::vector<records::Item>& items, int64_t generation,
                            std::chrono::milliseconds longest) {
  return store_batch(index, items, generation, longest);
}

namespace {

// Rows deleted by one statement of a long delete: a few milliseconds of work, so that a writer waiting
// for the lock is let in long before its time-out, as between the transactions of a batch.
constexpr int64_t kRowsPerDelete = 1000;

// Runs `sql` (a DELETE of at most ?{limit} rows, its other parameters set by `bind`) again and again,
// each run its own transaction after the writers waiting for the lock, until one deletes fewer rows
// than the limit.
template <class Bind>
Status delete_in_chunks(Index& index, std::string_view sql, int limit_parameter, Bind bind) {
  for (;;) {
    index.connection().let_waiting_writers_in(kLetInLimit);
    auto statement = index.connection().cached(sql);
    if (!statement) return statement.error();
    Status status = bind(*statement);
    if (status) status = statement->bind_int64(limit_parameter, kRowsPerDelete);
    if (status) status = statement->run();
    if (!status) return status;
    if (index.connection().changes() < kRowsPerDelete) return {};
  }
}

}  // namespace

Status delete_stale_items(Index& index, std::string_view source, int64_t generation) {
  return delete_in_chunks(
      index, "DELETE FROM items WHERE rowid IN (SELECT rowid FROM items WHERE source=?1 AND generation<>?2 LIMIT ?3)",
      3, [&](sql::Statement& statement) {
        Status status = statement.bind_text(1, source);
        if (status) status = statement.bind_int64(2, generation);
        return status;
      });
}

Status delete_items(Index& index, const std::vector<std::string>& ids) {
  // In transactions of a chunk of ids each, after the writers waiting for the lock.
  for (std::size_t first = 0; first < ids.size(); first += static_cast<std::size_t>(kRowsPerDelete)) {
    index.connection().let_waiting_writers_in(kLetInLimit);
    auto transaction = sql::Transaction::begin(index.connection(), "BEGIN IMMEDIATE");
    if (!transaction) return transaction.error();
    auto statement = index.connection().cached("DELETE FROM items WHERE id=?1");
    if (!statement) return statement.error();
    const std::size_t end = std::min(ids.size(), first + static_cast<std::size_t>(kRowsPerDelete));
    for (std::size_t i = first; i < end; ++i) {
      Status status = statement->reset();
      if (status) status = statement->bind_text(1, ids[i]);
      if (status) status = statement->run();
      if (!status) return status;  // the guard rolls back
    }
    if (Status committed = transaction->commit(); !committed) return committed;
  }
  return {};
}

Status delete_source_items(Index& index, std::string_view source) {
  return delete_in_chunks(index, "DELETE FROM items WHERE rowid IN (SELECT rowid FROM items WHERE source=?1 LIMIT ?2)",
                          2, [&](sql::Statement& statement) { return statement.bind_text(1, source); });
}

namespace {

// The first column of every row the statement gives, as texts.
Result<std::vector<std::string>> first_column_texts(sql::Statement& statement) {
  std::vector<std::string> texts;
  for (;;) {
    auto stepped = statement.step();
    if (!stepped) return stepped.error();
    if (*stepped == sql::StepResult::Done) return texts;
    auto text = statement.column_text(0);
    if (!text) return text.error();
    texts.emplace_back(*text);
  }
}

}  // namespace

Status delete_items_of_other_sources(Index& index, const std::vector<std::string>& sources) {
  const std::unordered_set<std::string_view> kept(sources.begin(), sources.end());
  std::vector<std::string> stored;
  {
    auto statement = index.connection().cached("SELECT DISTINCT source FROM items");
    if (!statement) return statement.error();
    auto texts = first_column_texts(*statement);
    if (!texts) return texts.error();
    stored = std::move(*texts);
  }
  for (const std::string& source : stored) {
    if (kept.contains(source)) continue;
    if (Status deleted = delete_source_items(index, source); !deleted) return deleted;
  }
  return {};
}

namespace {

// The stored JSON of the row with this id, or nothing when there is no such row.
Result<std::optional<std::string>> stored_json(Index& index, std::string_view id) {
  auto statement = index.connection().cached("SELECT json FROM items WHERE id=?1");
  if (!statement) return statement.error();
  if (Status bound = statement->bind_text(1, id); !bound) return bound.error();
  auto stepped = statement->step();
  if (!stepped) return stepped.error();
  if (*stepped == sql::StepResult::Done) return std::optional<std::string>();
  auto json = statement->column_text(0);
  if (!json) return json.error();
  return std::optional<std::string>(*json);
}

}  // namespace

Status mark_source_offline(Index& index, std::string_view source) {
  // Only rows not yet written as the marking writes them: a source that stays unplugged costs one
  // read of its ids per refresh, not a rewrite of every row, and never the whole list in memory.
  std::vector<std::string> ids;
  {
    auto statement = index.connection().cached(
        "SELECT id FROM items WHERE source=?1 AND (available<>0 OR generation<>0 "
        "OR CASE WHEN json_valid(json) THEN json_extract(json,'$.metadata_status') END IS NOT ?2)");
    if (!statement) return statement.error();
    Status status = statement->bind_text(1, source);
    if (status) status = statement->bind_text(2, kOfflineStatus);
    if (!status) return status;
    auto unmarked = first_column_texts(*statement);
    if (!unmarked) return unmarked.error();
    ids = std::move(*unmarked);
  }
  // In short transactions, each after the writers waiting for the lock.
  constexpr std::size_t kRowsPerTransaction = 512;
  for (std::size_t first = 0; first < ids.size(); first += kRowsPerTransaction) {
    index.connection().let_waiting_writers_in(kLetInLimit);
    auto transaction = sql::Transaction::begin(index.connection(), "BEGIN IMMEDIATE");
    if (!transaction) return transaction.error();
    const std::size_t end = std::min(ids.size(), first + kRowsPerTransaction);
    for (std::size_t i = first; i < end; ++i) {
      auto json = stored_json(index, ids[i]);
      if (!json) return json.error();  // the guard rolls back
      records::Item marked;
      // A row that cannot be read stays as it is, as the lists leave it out; the marks live apart.
      if (!*json || !decode_item_row(**json, false, "[]", std::nullopt, marked)) continue;
      marked.available = false;
      marked.metadata_status = std::string(kOfflineStatus);
      if (Status status = upsert_item(index, marked, 0); !status) return status;
    }
    if (Status committed = transaction->commit(); !committed) return committed;
  }
  return {};
}

Status item_exists(Index& index, std::string_view id) {
  auto statement = index.connection().cached("SELECT EXISTS(SELECT 1 FROM items WHERE id=?1)");
  if (!statement) return statement.error();
  if (auto status = statement->bind_text(1, id); !status) return status;
  auto exists = sql::single_integer(*statement);
  if (!exists) return exists.error();
  if (*exists == 0) return Error("索引条目不存在：" + std::string(id));
  return {};
}

}  // namespace larkspan::index
