/*
 * Reads an item list together with the game directories, versions and counts, and can hold one
 * such answer ready for the first command. read_opening_list stores the list with the commit
 * number taken before reading; take_opening_list takes the number again and gives the list out
 * only if both agree. A failure on this path yields nothing instead of an error.
 */
#include "app/opening_list.hpp"

#include <utility>

#include "app/controller_handlers.hpp"
#include "app/list_query.hpp"
#include "index/item_query.hpp"
#include "index/split_list_read.hpp"

namespace larkspan::app {

namespace {

// A negative count becomes 0; the bare cast would turn -1 into 18446744073709551615.
uint64_t count(int64_t value) { return value < 0 ? 0 : static_cast<uint64_t>(value); }

IndexStats stats_of(const index::IndexStatistics& s) {
  return IndexStats{count(s.worlds),         count(s.versions), count(s.instances),    count(s.world_size),
                    count(s.resource_packs), count(s.mods),     count(s.shader_packs), count(s.data_packs)};
}

}  // namespace

Result<event::ItemList> read_item_list(Controller& c, const ItemQuery& query) {
  // The game directories, versions and counts are read while helpers read a long list.
  std::optional<std::vector<records::Item>> instances;
  std::optional<std::vector<records::Item>> versions;
  std::optional<index::IndexStatistics> statistics;
  const auto beside = [&]() -> Status {
    auto read_instances = query_kind(c, records::ItemKind::Instance);
    if (!read_instances.ok()) return read_instances.error();
    auto read_versions = query_kind(c, records::ItemKind::Version);
    if (!read_versions.ok()) return read_versions.error();
    auto read_statistics = index::statistics(c.index);
    if (!read_statistics.ok()) return read_statistics.error();
    // Assigned only once all three reads have succeeded, so the outer values are set together or
    // not at all.
    instances = std::move(read_instances).value();
    versions = std::move(read_versions).value();
    statistics = read_statistics.value();
    return {};
  };
  auto items = index::read_listed_items(c.index, index_query(query), beside);
  if (!items.ok()) return items.error();
  // The dereferences need `beside` to have run and succeeded whenever the list read is ok. The 0
  // is the generation, which take_opening_list fills in from the command.
  return event::ItemList{std::move(items).value(), std::move(*instances), std::move(*versions), 0, stats_of(*statistics)};
}

std::optional<OpeningList> read_opening_list(Controller& c, const ItemQuery& query) {
  // Taken before the list is read: a commit in between makes the versions differ and the list unused.
  Result<int64_t> version = index::commits_seen(c.index.connection());
  if (!version) return std::nullopt;
  Result<event::ItemList> list = read_item_list(c, query);
  if (!list) return std::nullopt;
  return OpeningList{query, std::move(list).value(), *version};
}

std::optional<event::ItemList> take_opening_list(std::optional<OpeningList>& opening, index::Index& index,
                                                 const Command& first_command) {
  // Emptied before any check, so a later command can never be given this list.
  std::optional<OpeningList> held = std::exchange(opening, std::nullopt);
  const auto* reload = std::get_if<command::ReloadItems>(&first_command);
  if (!held || reload == nullptr || !(reload->query == held->query)) return std::nullopt;
  Result<int64_t> version = index::commits_seen(index.connection());
  // A number that cannot be read counts as a change, and the list is dropped.
  if (!version || *version != held->data_version) return std::nullopt;
  held->answer.generation = reload->generation;
  return std::move(held->answer);
}

}  // namespace larkspan::app
