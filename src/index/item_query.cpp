#include "index/item_query.hpp"

#include <array>

#include "index/item_order.hpp"
#include "index/list_decoder.hpp"
#include "index/list_order.hpp"
#include "index/text_fold.hpp"
#include "platform/helper_threads.hpp"
#include "records/json_reader.hpp"
#include "records/plain_item_reader.hpp"

namespace larkspan::index {

namespace {

constexpr std::string_view kListHead =
    "SELECT i.json,COALESCE(a.favorite,0),COALESCE(a.tags_json,'[]'),a.last_opened_ms\n"
    "             FROM items i LEFT JOIN annotations a ON a.item_id=i.id\n"
    "             WHERE (i.search LIKE ?1 ESCAPE '\\' OR COALESCE(a.search,'') LIKE ?1 ESCAPE '\\')\n"
    "             AND {kind} AND (?3 IS NULL OR i.game_dir=?3) AND (?4 IS NULL OR i.source=?4)\n"
    "             AND (?5=0 OR a.favorite=1)\n"
    "             AND (?6 IS NULL OR EXISTS(SELECT 1 FROM annotation_tags t WHERE t.item_id=i.id AND t.tag_key=?6))\n"
    "             AND (?7=0 OR a.last_opened_ms IS NOT NULL)";

constexpr std::string_view kSingleItem =
    "SELECT i.json,COALESCE(a.favorite,0),COALESCE(a.tags_json,'[]'),a.last_opened_ms\n"
    "             FROM items i LEFT JOIN annotations a ON a.item_id=i.id WHERE i.id=?1";

// Indexed by ItemSort; the only texts ever placed after ORDER BY.
constexpr std::array<std::string_view, 7> kOrderTexts = {
    "i.name COLLATE NOCASE ASC",
    "i.size DESC",
    "i.size IS NULL ASC, i.size ASC",
    "i.time_ms DESC",
    "i.time_ms IS NULL ASC, i.time_ms ASC",
    "i.ownership COLLATE NOCASE ASC, i.name COLLATE NOCASE ASC",
    "a.last_opened_ms IS NULL ASC, a.last_opened_ms DESC",
};

std::string list_head(std::string_view kind_condition) {
  std::string sql(kListHead);
  const std::string_view kind_slot = "{kind}";
  sql.replace(sql.find(kind_slot), kind_slot.size(), kind_condition);
  return sql;
}

// With a kind, SQLite finds that kind's rows through its index instead of reading every row of the
// table, and reads them in the table's own order (the subquery's row ids come out sorted): rows
// fetched in the index's order would each read a page of their own, again and again.
// Without an order the rows come in the table's order, for the caller to sort.
std::string list_query_sql(std::optional<ItemSort> sort, bool one_kind) {
  std::string sql = list_head(one_kind ? "i.rowid IN (SELECT rowid FROM items WHERE kind=?2)" : "?2 IS NULL");
  if (!sort) return sql;
  auto code = static_cast<size_t>(*sort);
  if (code >= kOrderTexts.size()) code = 0;
  sql += " ORDER BY ";
  sql += kOrderTexts[code];
  sql += ",i.id ASC";
  return sql;
}

}  // namespace

Result<std::vector<std::string>> read_tags_json(std::string_view text) {
  // Most rows have no annotation, and the list query gives them "[]".
  if (text == "[]") return std::vector<std::string>();
  records::JsonReader reader(text);
  std::vector<std::string> tags;
  if (auto status = reader.begin_array("a sequence"); !status) return status.error();
  for (;;) {
    auto more = reader.next_element();
    if (!more) return more.error();
    if (!*more) break;
    auto tag = reader.read_string();
    if (!tag) return tag.error();
    tags.push_back(std::move(*tag));
  }
  if (auto status = reader.finish(); !status) return status.error();
  return tags;
}

Status decode_item_row(std::string_view json, bool favorite, std::string_view tags_json,
                       std::optional<int64_t> last_opened_ms, records::Item& item) {
  records::ItemView view;
  std::optional<records::ContentMetadata> content;
  if (records::read_plain_item_view(json, view, content)) {
    item = view.to_item();
    item.content = std::move(content);
  } else {
    records::JsonReader reader(json);
    if (auto status = records::read_item_into(reader, item); !status) return status;
    if (auto status = reader.finish(); !status) return status;
  }
  auto tags = read_tags_json(tags_json);
  if (!tags) return tags.error();
  item.favorite = favorite;
  item.tags = std::move(*tags);
  item.last_opened_ms = last_opened_ms;
  return {};
}

Status add_item_row(std::string_view json, bool favorite, std::string_view tags_json,
                    std::optional<int64_t> last_opened_ms, records::ListedItems::Builder& list,
                    records::TextSpill& spill) {
  records::ItemView view;
  std::optional<records::ContentMetadata> content;
  // Most rows are read by the quick reader; rows in any other form (escapes, tags in the record) and
  // damaged ones by the general one.
  if (!records::read_plain_item_view(json, view, content)) {
    spill.reset();
    view = records::ItemView{};
    content.reset();
    records::JsonReader reader(json);
    std::vector<std::string> stored_tags;  // the stored JSON's, always empty: the annotations hold them
    if (auto status = records::read_item_view(reader, view, content, stored_tags, spill); !status) return status;
    if (auto status = reader.finish(); !status) return status;
  }
  auto tags = read_tags_json(tags_json);
  if (!tags) return tags.error();
  view.favorite = favorite;
  view.last_opened_ms = last_opened_ms;
  list.add(view, content, *tags);
  return {};
}

Status map_item_row(const sql::Statement& row, records::Item& item) {
  auto json = row.column_text(0);
  if (!json) return json.error();
  auto favorite = row.column_int64(1);
  if (!favorite) return favorite.error();
  auto tags_json = row.column_text(2);
  if (!tags_json) return tags_json.error();
  auto last_opened = row.column_optional_int64(3);
  if (!last_opened) return last_opened.error();
  return decode_item_row(*json, *favorite != 0, *tags_json, *last_opened, item);
}

namespace {

// Binds the query's seven parameters.
Status bind_list_query(sql::Statement& s, const ItemQuery& query) {
  const auto kind = records::item_kind_from_code(query.kind);
  std::optional<std::string> kind_text;
  if (kind) kind_text = std::string(records::item_kind_index_text(*kind));
  std::optional<std::string> tag_key;
  if (query.tag) tag_key = lower_case(trim_white_space(*query.tag));

  Status status = s.bind_text(1, like_pattern(query.text));
  if (status) status = s.bind_optional_text(2, kind_text);
  if (status) status = s.bind_optional_text(3, query.game_dir);
  if (status) status = s.bind_optional_text(4, query.source);
  if (status) status = s.bind_int64(5, query.favourites_only ? 1 : 0);
  if (status) status = s.bind_optional_text(6, tag_key);
  if (status) status = s.bind_int64(7, query.recent_only ? 1 : 0);
  return status;
}

}  // namespace

Result<sql::Statement> prepare_list_query(Index& index, const ItemQuery& query, ListOrder order) {
  const bool one_kind = records::item_kind_from_code(query.kind).has_value();
  const std::optional<ItemSort> sort = order == ListOrder::Sorted ? std::optional(query.sort) : std::nullopt;
  auto statement = index.connection().cached(list_query_sql(sort, one_kind));
  if (!statement) return statement.error();
  if (Status bound = bind_list_query(*statement, query); !bound) return bound.error();
  return statement;
}

Result<sql::Statement> prepare_list_range(sql::Connection& connection, const ItemQuery& query, int64_t first_rowid,
                                          int64_t last_rowid) {
  const bool one_kind = records::item_kind_from_code(query.kind).has_value();
  // The range is the table's own order, so the kind is only checked on the rows read ("+" keeps SQLite
  // from reading the kind's index instead).
  static const std::string kind_sql = list_head("+i.kind=?2") + "\n             AND i.rowid BETWEEN ?8 AND ?9";
  static const std::string all_sql = list_head("?2 IS NULL") + "\n             AND i.rowid BETWEEN ?8 AND ?9";
  auto statement = connection.cached(one_kind ? kind_sql : all_sql);
  if (!statement) return statement.error();
  Status status = bind_list_query(*statement, query);
  if (status) status = statement->bind_int64(8, first_rowid);
  if (status) status = statement->bind_int64(9, last_rowid);
  if (!status) return status.error();
  return statement;
}

namespace {

// Steps the list query and hands every row to the decoder.
Status read_rows(Index& index, const ItemQuery& query, ListOrder order, ListDecoder& decoder) {
  auto statement = prepare_list_query(index, query, order);
  if (!statement) return statement.error();
  const sql::Statement& row = *statement;
  for (;;) {
    auto stepped = statement->step();
    if (!stepped) return stepped.error();
    if (*stepped == sql::StepResult::Done) return {};
    auto json = row.column_text(0);
    auto favorite = row.column_int64(1);
    auto tags_json = row.column_text(2);
    auto last_opened = row.column_optional_int64(3);
    // A row whose columns cannot be read is left out like one whose JSON cannot be decoded.
    if (!json || !favorite || !tags_json || !last_opened) continue;
    decoder.add_row(*json, *favorite != 0, *tags_json, *last_opened);
  }
}

}  // namespace

Result<std::vector<records::Item>> query_items(Index& index, const ItemQuery& query) {
  ListDecoder decoder(platform::helper_threads());
  if (Status read = read_rows(index, query, ListOrder::TableOrder, decoder); !read) return read.error();
  Result<std::vector<records::Item>> items = decoder.finish();
  if (!items) return items.error();
  sort_items(*items, query.sort);
  return items;
}

Result<records::ListedItems> query_listed_items(Index& index, const ItemQuery& query) {
  ListDecoder decoder(platform::helper_threads(), ListDecoder::Form::Listed, query.sort);
  if (Status read = read_rows(index, query, ListOrder::TableOrder, decoder); !read) return read.error();
  return decoder.finish_listed();
}

Result<std::optional<records::Item>> get_item(Index& index, std::string_view id) {
  auto statement = index.connection().cached(kSingleItem);
  if (!statement) return statement.error();
  if (auto status = statement->bind_text(1, id); !status) return status.error();
  auto stepped = statement->step();
  if (!stepped) return stepped.error();
  if (*stepped == sql::StepResult::Done) return std::optional<records::Item>();
  std::optional<records::Item> item(std::in_place);
  if (auto status = map_item_row(*statement, *item); !status) return status.error();
  return item;
}

Result<int64_t> count_kind(Index& index, std::string_view kind_text) {
  auto statement = index.connection().cached("SELECT COUNT(*) FROM items WHERE kind=?1");
  if (!statement) return statement.error();
  if (auto status = statement->bind_text(1, kind_text); !status) return status.error();
  return sql::single_integer(*statement);
}

Result<int64_t> world_size_total(Index& index) {
  auto statement = index.connection().cached("SELECT COALESCE(SUM(size),0) FROM items WHERE kind='world'");
  if (!statement) return statement.error();
  return sql::single_integer(*statement);
}

Result<IndexStatistics> statistics(Index& index) {
  IndexStatistics result;
  int64_t* const targets[] = {&result.worlds, &result.versions,     &result.instances, &result.resource_packs,
                              &result.mods,   &result.shader_packs, &result.data_packs};
  for (size_t i = 0; i < records::kItemKinds.size(); ++i) {
    if (records::kItemKinds[i] == records::ItemKind::World) continue;
    auto count = count_kind(index, records::item_kind_index_text(records::kItemKinds[i]));
    if (!count) return count.error();
    *targets[i] = *count;
  }
  // The worlds are counted and their sizes added in one pass over their index entries: this runs with
  // every list the window asks for, and worlds are often most of the rows.
  auto worlds = index.connection().cached("SELECT COUNT(*),COALESCE(SUM(size),0) FROM items WHERE kind='world'");
  if (!worlds) return worlds.error();
  auto stepped = worlds->step();
  if (!stepped) return stepped.error();
  if (*stepped != sql::StepResult::Row) return Error("Query returned no rows");
  auto count = worlds->column_int64(0);
  if (!count) return count.error();
  auto size = worlds->column_int64(1);
  if (!size) return size.error();
  result.worlds = *count;
  result.world_size = *size;
  return result;
}

}  // namespace larkspan::index
