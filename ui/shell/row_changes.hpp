#pragma once
// What turns the rows of one list into those of the next: the items both lists hold in the same
// order stay (the longest such run of items), the rest are removed and inserted in blocks.

#include <cstddef>
#include <vector>

#include "records/listed_items.hpp"
#include "window/content_rows_model.hpp"

namespace larkspan::ui::shell {

// The blocks, at most `most` (a view handles each block on its own: neighbouring blocks are joined,
// those with the fewest staying rows between them first, and the rows between are then removed and
// inserted again). No block when the lists hold the same ids in the same order.
std::vector<RowBlock> row_blocks(const records::ListedItems& before, const records::ListedItems& after, std::size_t most);

}  // namespace larkspan::ui::shell
