#pragma once
// What an incremental refresh needs to know of the items already indexed: their id, kind, source and
// path, without the rest of each record (a list of 100,000 whole items is some hundreds of MiB).

#include <filesystem>
#include <string>
#include <vector>

#include "index/index.hpp"
#include "records/item.hpp"

namespace larkspan::index {

struct KnownItem {
  std::string id;
  records::ItemKind kind = records::ItemKind::World;
  std::string source;
  std::filesystem::path path;

  static KnownItem of(const records::Item& item);
  bool operator==(const KnownItem&) const = default;
};

// Every indexed item, offline ones included, in the table's order. A row whose kind or stored path
// cannot be read is left out, as the list query leaves out a row it cannot decode; database failures
// end the read.
Result<std::vector<KnownItem>> read_known_items(Index& index);

}  // namespace larkspan::index
