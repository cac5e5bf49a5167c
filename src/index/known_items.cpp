/*
 * Reduces items to id, kind, source and path, either from a record in memory or by stepping one
 * SELECT over the items table, so the two can be compared with ==.
 */
#include "index/known_items.hpp"

namespace larkspan::index {

KnownItem KnownItem::of(const records::Item& item) { return KnownItem{item.id, item.kind, item.source, item.path}; }

Result<std::vector<KnownItem>> read_known_items(Index& index) {
  // The path is read out of the stored JSON by SQLite itself; a row whose JSON is damaged gives none.
  auto statement = index.connection().prepare(
      "SELECT id,kind,source,CASE WHEN json_valid(json) THEN json_extract(json,'$.path') END FROM items");
  if (!statement) return statement.error();
  std::vector<KnownItem> known;
  for (;;) {
    auto stepped = statement->step();
    // A failed step discards the rows gathered so far; the caller gets the error, never a partial
    // list.
    if (!stepped) return stepped.error();
    if (*stepped == sql::StepResult::Done) return known;
    // NULL also comes from valid JSON that has no path, so such a row is skipped too.
    if (statement->column_is_null(3)) continue;
    auto kind_text = statement->column_text(1);
    if (!kind_text) return kind_text.error();
    const std::optional<records::ItemKind> kind = records::item_kind_from_index_text(*kind_text);
    if (!kind) continue;
    auto id = statement->column_text(0);
    if (!id) return id.error();
    auto source = statement->column_text(2);
    if (!source) return source.error();
    auto path = statement->column_text(3);
    if (!path) return path.error();
    // Copied because SQLite's column text lasts only until the next step.
    known.push_back(KnownItem{std::string(*id), *kind, std::string(*source), std::filesystem::path(std::string(*path))});
  }
}

}  // namespace larkspan::index
