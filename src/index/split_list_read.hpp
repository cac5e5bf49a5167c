#pragma once
// The window's list read in parts at once. A long list is split into ranges of row ids, and the
// index's read helpers read the ranges side by side with the list query's conditions, while the
// caller's own work on the index (the counts shown beside the list) runs on the index's connection.
//
// Every part must come from one committed state of the index. The index's connection counts the
// commits of every other connection (PRAGMA data_version); it is read before the first part starts
// and again after the last part and the caller's work have ended. When the two agree, no commit fell
// between them, so every part, and the caller's work, read the same state. When they differ, the
// parts are dropped and the list is read again whole, by one statement.

#include <cstddef>
#include <functional>

#include "index/index.hpp"
#include "index/item_query.hpp"
#include "records/listed_items.hpp"

namespace larkspan::index {

// The table's rows (counted by the span of their row ids) from which a list is read in parts: below
// it, one statement reads the list about as fast.
inline constexpr std::size_t kSplitRows = 8192;

// Called on a helper's thread, for tests that put a commit between the parts.
struct SplitHooks {
  std::function<void(std::size_t range)> before_range;      // before the range's statement first steps
  std::function<void(std::size_t range)> after_first_step;  // once it has
};

struct SplitOptions {
  std::size_t least_rows = kSplitRows;
  const SplitHooks* hooks = nullptr;
};

// The list query's items as query_listed_items gives them, read in parts when the list is long,
// with `beside` (when given) run once with the index's connection; it must only read. A failure of
// `beside` fails the whole. When the list is read whole, `beside` runs after it.
Result<records::ListedItems> read_listed_items(Index& index, const ItemQuery& query,
                                               const std::function<Status()>& beside = {},
                                               const SplitOptions& options = {});

// SQLite's count of the commits other connections made to the file, as this connection has seen them
// when it last began to read; this connection's own commits leave it as it is.
Result<int64_t> commits_seen(sql::Connection& connection);

}  // namespace larkspan::index
