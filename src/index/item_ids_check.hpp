#pragma once
// The check a refresh makes before it writes: the unique index of the items' ids holds one entry for
// every row of the table and nothing else.

#include "index/index.hpp"
#include "records/error.hpp"

namespace larkspan::index {

// The touch and the upsert of a refresh find an item's row by its id through that index alone: an
// index that lost entries (damage the start-up check of the pages does not see) would have the refresh
// write each of those items a second time. The table's rows and the index's entries are counted in one
// statement, so in one view of the file: SQLite counts the rows from the table's pages without reading
// them, and reads the index entry by entry. Counts that differ are damage: the file is marked for the
// full check of the next start and the call fails with the notice for a damaged index. Database failures
// are returned as they are (a call failing on damaged content has marked the file itself).
Status check_item_ids_indexed(Index& index);

}  // namespace larkspan::index
