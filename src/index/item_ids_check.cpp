#include "index/item_ids_check.hpp"

#include "index/index_check.hpp"

namespace larkspan::index {

namespace {

// "count(*)" of the table alone is counted from its pages. Named with an index, "count(*)" would be
// counted on whichever index is smallest; a value that is never NULL ("id IS NULL") is counted on the
// named index itself, one entry at a time, NULL ids included.
constexpr std::string_view kCounts =
    "SELECT (SELECT count(*) FROM items NOT INDEXED),"
    " (SELECT count(id IS NULL) FROM items INDEXED BY sqlite_autoindex_items_1)";

}  // namespace

Status check_item_ids_indexed(Index& index) {
  auto statement = index.connection().prepare(kCounts);
  if (!statement) return statement.error();
  auto stepped = statement->step();
  if (!stepped) return stepped.error();
  if (*stepped != sql::StepResult::Row) return Error("Query returned no rows");
  auto rows = statement->column_int64(0);
  if (!rows) return rows.error();
  auto entries = statement->column_int64(1);
  if (!entries) return entries.error();
  if (*rows == *entries) return {};
  index.connection().mark_damaged();
  return Error(damage_seen_notice());
}

}  // namespace larkspan::index
