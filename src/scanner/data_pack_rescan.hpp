#pragma once
// The data-pack pass of a full refresh: indexed data packs that are no longer data packs.

#include <string>
#include <unordered_set>
#include <vector>

#include "records/item.hpp"

namespace larkspan::scanner {

// The ids of the `DataPack` items among `indexed`, in order, that are not in `batch_ids` and whose
// path answers the data-pack check with no. A check that fails keeps the item (its id is not returned).
std::vector<std::string> unknown_data_packs(const std::vector<records::Item>& indexed,
                                            const std::unordered_set<std::string>& batch_ids);

// unknown_data_packs with the ids of the batch's data packs.
std::vector<std::string> rescan_data_packs(const std::vector<records::Item>& indexed,
                                           const std::vector<records::Item>& batch);

}  // namespace larkspan::scanner
