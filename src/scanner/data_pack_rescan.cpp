/*
 * Finds indexed data packs whose files no longer describe one: the batch's ids are collected
 * first, then each indexed data pack outside that set has its pack metadata read again.
 */
#include "scanner/data_pack_rescan.hpp"

#include "content/metadata_reading.hpp"

namespace larkspan::scanner {

std::vector<std::string> unknown_data_packs(const std::vector<records::Item>& indexed,
                                            const std::unordered_set<std::string>& batch_ids) {
  std::vector<std::string> ids;
  for (const records::Item& item : indexed) {
    if (item.kind != records::ItemKind::DataPack) continue;
    // Skipped before the read below, so a pack the batch already holds costs no file access.
    if (batch_ids.contains(item.id)) continue;
    Result<bool> is_data_pack = content::read_pack_mcmeta(item.path);
    if (is_data_pack && !*is_data_pack) ids.push_back(item.id);
  }
  return ids;
}

std::vector<std::string> rescan_data_packs(const std::vector<records::Item>& indexed,
                                           const std::vector<records::Item>& batch) {
  std::unordered_set<std::string> batch_ids;
  for (const records::Item& item : batch) {
    if (item.kind == records::ItemKind::DataPack) batch_ids.insert(item.id);
  }
  return unknown_data_packs(indexed, batch_ids);
}

}  // namespace larkspan::scanner
