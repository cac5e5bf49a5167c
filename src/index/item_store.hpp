#pragma once
// Writing and removing item rows, each stamped with the scan generation that last wrote or confirmed it.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index/index.hpp"
#include "index/row_encoder.hpp"
#include "records/item.hpp"

namespace larkspan::index {

// Inserts the item's row, or replaces every column of the row with the same id.
Status upsert_item(Index& index, const records::Item& item, int64_t generation);
// The same with the row's values made beforehand by encode_row.
Status upsert_encoded_item(Index& index, const records::Item& item, const EncodedRow& row, int64_t generation);

// One BEGIN IMMEDIATE transaction: an item that has a row only gets its generation advanced; an item
// without a row is written whole.
Status store_items(Index& index, const std::vector<records::Item>& items, int64_t generation);

// The same in BEGIN IMMEDIATE transactions of at most about `longest` each, commit included, so that
// the write lock is never held much longer than that: before each transaction, writers of the index's
// turns that wait for the lock go first. The rows come out as from store_items; after a failure, the
// transactions committed before it stay.
Status store_items_in_turns(Index& index, const std::vector<records::Item>& items, int64_t generation,
                            std::chrono::milliseconds longest);

// Deletes the source's rows whose generation differs from `generation`. Long deletes go in short
// transactions, each after the writers of the index's turns that wait for the lock; after a failure,
// the rows deleted before it stay deleted (as do those of delete_items and delete_source_items).
Status delete_stale_items(Index& index, std::string_view source, int64_t generation);

// Deletes the rows with these ids (ids without a row are not an error), in short transactions.
Status delete_items(Index& index, const std::vector<std::string>& ids);

// Deletes every row of the source, in short transactions.
Status delete_source_items(Index& index, std::string_view source);

// Deletes every row whose source is not one of `sources`.
Status delete_items_of_other_sources(Index& index, const std::vector<std::string>& sources);

// Rewrites every row of the source as an unavailable, cached entry of generation 0.
Status mark_source_offline(Index& index, std::string_view source);

// Succeeds when an item row with this id exists; fails with "索引条目不存在：{id}" otherwise.
Status item_exists(Index& index, std::string_view id);

// The lower-case text the list query searches: name, folder, paths, ownership, version ids and the
// declared metadata.
std::string item_search_text(const records::Item& item);

}  // namespace larkspan::index
