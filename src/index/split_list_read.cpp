#include "index/split_list_read.hpp"

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "index/list_order.hpp"
#include "index/read_helpers.hpp"

namespace larkspan::index {

namespace {

// Ranges per helper: small enough that a helper whose ranges hold fewer rows (row ids leave gaps
// where rows were deleted) takes more of them, few enough that each range's statement start is rare.
constexpr std::size_t kRangesPerHelper = 8;

// A list of one kind is read in parts only when that kind is at least this share of the table (one
// in kKindShare rows): a smaller kind is read faster whole, through the kind's index.
constexpr int64_t kKindShare = 4;

struct RowIdSpan {
  int64_t first = 0;
  int64_t last = 0;
};

Result<std::optional<int64_t>> optional_integer(sql::Connection& connection, std::string_view sql) {
  auto statement = connection.cached(sql);
  if (!statement) return statement.error();
  auto stepped = statement->step();
  if (!stepped) return stepped.error();
  if (*stepped != sql::StepResult::Row) return Error("Query returned no rows");
  return statement->column_optional_int64(0);
}

// The span of the table's row ids; nothing for an empty table.
Result<std::optional<RowIdSpan>> row_id_span(sql::Connection& connection) {
  auto first = optional_integer(connection, "SELECT min(rowid) FROM items");
  if (!first) return first.error();
  auto last = optional_integer(connection, "SELECT max(rowid) FROM items");
  if (!last) return last.error();
  if (!*first || !*last || **last < **first) return std::optional<RowIdSpan>();
  return std::optional(RowIdSpan{**first, **last});
}

// Whether the kind has at least `least` rows, counted through the kind's index no further than that.
Result<bool> kind_has_rows(sql::Connection& connection, const ItemQuery& query, int64_t least) {
  const auto kind = records::item_kind_from_code(query.kind);
  if (!kind) return true;
  auto statement = connection.cached("SELECT count(*) FROM (SELECT 1 FROM items WHERE kind=?1 LIMIT ?2)");
  if (!statement) return statement.error();
  Status status = statement->bind_text(1, records::item_kind_index_text(*kind));
  if (status) status = statement->bind_int64(2, least);
  if (!status) return status.error();
  auto count = sql::single_integer(*statement);
  if (!count) return count.error();
  return *count >= least;
}

// A connection whose next statement begins a read of its own: outside a transaction, and no
// statement of it in the middle of its rows (both would keep an older state in view).
bool reads_afresh(sql::Connection& connection) {
  sqlite3* db = connection.handle();
  if (sqlite3_get_autocommit(db) == 0) return false;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s != nullptr; s = sqlite3_next_stmt(db, s)) {
    if (sqlite3_stmt_busy(s) != 0) return false;
  }
  return true;
}

// The row ids of range `k` of `count` over `span`; the first and last ranges reach to the ends of the
// row id domain, so every row is in exactly one range whatever the table holds by then.
RowIdSpan range_of(const RowIdSpan& span, std::size_t k, std::size_t count) {
  const auto width = static_cast<uint64_t>(span.last - span.first) / count + 1;
  const auto start = [&](std::size_t i) { return static_cast<int64_t>(static_cast<uint64_t>(span.first) + width * i); };
  RowIdSpan range;
  range.first = k == 0 ? std::numeric_limits<int64_t>::min() : start(k);
  range.last = k + 1 == count ? std::numeric_limits<int64_t>::max() : start(k + 1) - 1;
  return range;
}

struct RangeRead {
  records::ListedItems::Builder rows;
  PartKeys keys;      // the range's rows in the list's order
  bool done = false;  // every row read
};

// Reads one range into `read`, as the whole list reads its rows: a row whose columns cannot be read
// or whose record cannot be decoded is left out. A failure leaves the range undone.
void read_range(sql::Connection& connection, const ItemQuery& query, const RowIdSpan& range, std::size_t k,
                const SplitHooks* hooks, RangeRead& read) noexcept {
  try {
    if (hooks != nullptr && hooks->before_range) hooks->before_range(k);
    auto statement = prepare_list_range(connection, query, range.first, range.last);
    if (!statement) return;
    const sql::Statement& row = *statement;
    records::TextSpill spill;
    for (bool first = true;; first = false) {
      auto stepped = statement->step();
      if (first && hooks != nullptr && hooks->after_first_step) hooks->after_first_step(k);
      if (!stepped) return;
      if (*stepped == sql::StepResult::Done) break;
      auto json = row.column_text(0);
      auto favorite = row.column_int64(1);
      auto tags_json = row.column_text(2);
      auto last_opened = row.column_optional_int64(3);
      if (!json || !favorite || !tags_json || !last_opened) continue;
      (void)add_item_row(*json, *favorite != 0, *tags_json, *last_opened, read.rows, spill);
    }
    // Here, beside the other ranges, rather than when the list is made of them all; the keys point
    // into the trimmed texts.
    read.rows.shrink_to_fit();
    read.keys = part_keys(read.rows, static_cast<uint32_t>(k), query.sort);
    read.done = true;
  } catch (const std::exception&) {
    // Out of memory, most likely: the range stays undone.
  }
}

// The list read in parts and put in order, or nothing when it is not read in parts (too short, no
// helpers to read it, a state that may have changed between the parts).
Result<std::optional<records::ListedItems>> read_in_parts(Index& index, const ItemQuery& query,
                                                          const std::function<Status()>& beside,
                                                          const SplitOptions& options) {
  using Parts = std::optional<records::ListedItems>;
  sql::Connection& connection = index.connection();
  ReadHelpers& helpers = index.read_helpers();
  if (helpers.count() < 2 || !reads_afresh(connection)) return Parts();
  auto span = row_id_span(connection);
  if (!span) return span.error();
  if (!*span) return Parts();
  const uint64_t width = static_cast<uint64_t>((*span)->last - (*span)->first);
  if (width + 1 < options.least_rows) return Parts();
  auto large_kind = kind_has_rows(connection, query, static_cast<int64_t>(width / kKindShare + 1));
  if (!large_kind) return large_kind.error();
  if (!*large_kind) return Parts();

  auto commits_before = commits_seen(connection);
  if (!commits_before) return commits_before.error();
  const std::size_t count = std::max<std::size_t>(helpers.count() * kRangesPerHelper, 1);
  std::vector<RangeRead> reads(count);
  std::atomic<std::size_t> next{0};
  const RowIdSpan whole = **span;
  const SplitHooks* hooks = options.hooks;
  const ReadHelpers::Work work = [&](sql::Connection* helper) {
    if (helper == nullptr) return;
    for (std::size_t k = next.fetch_add(1); k < count; k = next.fetch_add(1)) {
      read_range(*helper, query, range_of(whole, k, count), k, hooks, reads[k]);
    }
  };
  Status beside_status;
  helpers.run(work, [&] {
    if (beside) beside_status = beside();
  });
  if (!beside_status) return beside_status.error();
  // A range that failed, or that no helper took (none could open its connection): the list is read
  // whole, which reports a failure of the index itself.
  for (const RangeRead& read : reads) {
    if (!read.done) return Parts();
  }
  auto commits_after = commits_seen(connection);
  if (!commits_after) return commits_after.error();
  if (*commits_after != *commits_before) return Parts();

  std::vector<records::ListedItems::Builder> parts;
  std::vector<PartKeys> keys;
  parts.reserve(reads.size());
  keys.reserve(reads.size());
  for (RangeRead& read : reads) {
    parts.push_back(std::move(read.rows));
    keys.push_back(std::move(read.keys));
  }
  auto sorted = sorted_list(std::move(parts), std::move(keys), query.sort);
  if (!sorted) return sorted.error();
  return Parts(std::move(*sorted));
}

}  // namespace

Result<int64_t> commits_seen(sql::Connection& connection) {
  auto statement = connection.cached("PRAGMA data_version");
  if (!statement) return statement.error();
  return sql::single_integer(*statement);
}

Result<records::ListedItems> read_listed_items(Index& index, const ItemQuery& query,
                                               const std::function<Status()>& beside, const SplitOptions& options) {
  auto parts = read_in_parts(index, query, beside, options);
  if (!parts) return parts.error();
  if (*parts) return std::move(**parts);
  auto whole = query_listed_items(index, query);
  if (!whole) return whole.error();
  if (beside) {
    if (Status status = beside(); !status) return status.error();
  }
  return whole;
}

}  // namespace larkspan::index
