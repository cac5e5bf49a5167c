#pragma once
// Reading items back out of the index: the list query, one item by id, row decoding and statistics.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/index.hpp"
#include "records/item.hpp"
#include "records/listed_items.hpp"

namespace larkspan::index {

enum class ItemSort : uint8_t {
  Name = 0,
  SizeDescending = 1,
  SizeAscending = 2,
  TimeDescending = 3,
  TimeAscending = 4,
  Ownership = 5,
  RecentlyOpened = 6,
};

inline constexpr uint8_t kAllKinds = 255;

struct ItemQuery {
  std::string text;                     // looked for as a substring after lower-casing; empty matches all
  std::optional<std::string> game_dir;  // exact stored game directory display text
  std::optional<std::string> source;    // exact source text
  std::optional<std::string> tag;       // compared after trimming and lower-casing
  bool favourites_only = false;
  bool recent_only = false;
  ItemSort sort = ItemSort::Name;
  uint8_t kind = kAllKinds;  // 0 to 6 select one kind in ItemKind order; anything else all kinds
};

struct IndexStatistics {
  int64_t worlds = 0;
  int64_t versions = 0;
  int64_t instances = 0;
  int64_t world_size = 0;
  int64_t resource_packs = 0;
  int64_t mods = 0;
  int64_t shader_packs = 0;
  int64_t data_packs = 0;

  bool operator==(const IndexStatistics&) const = default;
};

// The matching items in query order. A row whose stored JSON or tags cannot be decoded is left out, so
// one damaged row does not hide the rest; database failures end the query.
Result<std::vector<records::Item>> query_items(Index& index, const ItemQuery& query);

// The same items as a compact list, for a list on display: each is packed as soon as it is decoded,
// so the whole list never exists as Item records.
Result<records::ListedItems> query_listed_items(Index& index, const ItemQuery& query);

// The item with this id, or nothing when there is no row. A row that cannot be decoded is an error.
Result<std::optional<records::Item>> get_item(Index& index, std::string_view id);

// Builds an Item from a row's stored JSON and its annotation values into `item`, which must be
// default-constructed.
Status decode_item_row(std::string_view json, bool favorite, std::string_view tags_json,
                       std::optional<int64_t> last_opened_ms, records::Item& item);
// Reads a row as decode_item_row does and adds its item to `list` without making an Item; `spill`
// is scratch for texts with escapes. A row that cannot be decoded adds nothing.
Status add_item_row(std::string_view json, bool favorite, std::string_view tags_json,
                    std::optional<int64_t> last_opened_ms, records::ListedItems::Builder& list,
                    records::TextSpill& spill);
// Reads the four columns of a list or single-item row and decodes them into a default-constructed `item`.
Status map_item_row(const sql::Statement& row, records::Item& item);

Result<IndexStatistics> statistics(Index& index);
Result<int64_t> count_kind(Index& index, std::string_view kind_text);
Result<int64_t> world_size_total(Index& index);

enum class ListOrder : uint8_t { Sorted, TableOrder };

// The list query's statement with its seven parameters bound, ready to step (shared with the benchmark,
// which measures the bare statement): its rows in the query's sort order, or in the table's order.
Result<sql::Statement> prepare_list_query(Index& index, const ItemQuery& query, ListOrder order);
// The same conditions on the rows whose row ids lie from `first_rowid` to `last_rowid`, in the table's
// order, as a statement of `connection` (any connection to the index file).
Result<sql::Statement> prepare_list_range(sql::Connection& connection, const ItemQuery& query, int64_t first_rowid,
                                          int64_t last_rowid);

// Reads a JSON array of texts (an annotation's tags).
Result<std::vector<std::string>> read_tags_json(std::string_view text);

}  // namespace larkspan::index
