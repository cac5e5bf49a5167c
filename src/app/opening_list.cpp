#include "app/opening_list.hpp"

#include <utility>

#include "app/controller_handlers.hpp"
#include "app/list_query.hpp"
#include "index/item_query.hpp"

namespace larkspan::app {

namespace {

uint64_t count(int64_t value) { return value < 0 ? 0 : static_cast<uint64_t>(value); }

IndexStats stats_of(const index::IndexStatistics& s) {
  return IndexStats{count(s.worlds),         count(s.versions), count(s.instances),    count(s.world_size),
                    count(s.resource_packs), count(s.mods),     count(s.shader_packs), count(s.data_packs)};
}

// SQLite's count of the commits other connections made to the file; this connection's own writes
// leave it as it is.
Result<int64_t> data_version(index::Index& index) {
  auto statement = index.connection().prepare("PRAGMA data_version");
  if (!statement) return statement.error();
  auto stepped = statement->step();
  if (!stepped) return stepped.error();
  if (*stepped != index::sql::StepResult::Row) return Error("PRAGMA data_version returned no rows");
  return statement->column_int64(0);
}

}  // namespace

Result<event::ItemList> read_item_list(Controller& c, const ItemQuery& query) {
  auto items = index::query_listed_items(c.index, index_query(query));
  if (!items.ok()) return items.error();
  auto instances = query_kind(c, records::ItemKind::Instance);
  if (!instances.ok()) return instances.error();
  auto versions = query_kind(c, records::ItemKind::Version);
  if (!versions.ok()) return versions.error();
  auto statistics = index::statistics(c.index);
  if (!statistics.ok()) return statistics.error();
  return event::ItemList{std::move(items).value(), std::move(instances).value(), std::move(versions).value(), 0,
                         stats_of(statistics.value())};
}

std::optional<OpeningList> read_opening_list(Controller& c, const ItemQuery& query) {
  // Taken before the list is read: a commit in between makes the versions differ and the list unused.
  Result<int64_t> version = data_version(c.index);
  if (!version) return std::nullopt;
  Result<event::ItemList> list = read_item_list(c, query);
  if (!list) return std::nullopt;
  return OpeningList{query, std::move(list).value(), *version};
}

std::optional<event::ItemList> take_opening_list(std::optional<OpeningList>& opening, index::Index& index,
                                                 const Command& first_command) {
  std::optional<OpeningList> held = std::exchange(opening, std::nullopt);
  const auto* reload = std::get_if<command::ReloadItems>(&first_command);
  if (!held || reload == nullptr || !(reload->query == held->query)) return std::nullopt;
  Result<int64_t> version = data_version(index);
  if (!version || *version != held->data_version) return std::nullopt;
  held->answer.generation = reload->generation;
  return std::move(held->answer);
}

}  // namespace larkspan::app
