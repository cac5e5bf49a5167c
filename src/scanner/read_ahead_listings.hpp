#pragma once
// The listings of a run's read-ahead offered to discovery: a content folder directly in a source
// that is being read ahead is listed once, for both discovery and the size walk.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scanner/list_dir.hpp"
#include "scanner/listing_pool.hpp"

namespace larkspan::scanner {

class ReadAheadListings {
 public:
  explicit ReadAheadListings(ListingPool& pool) : pool_(pool) {}

  // A directory being read ahead, under the guarded path it was opened by.
  void add(std::filesystem::path canonical, std::shared_ptr<ListingTask> task);

  // The listing of `folder` as list_entries gives it (sorted by name; links and mount points left out
  // with their issue), when the folder lies directly in a directory being read ahead and was opened
  // and listed without an error. Nothing otherwise: the caller lists the folder itself, which reports
  // each failure with its own text.
  std::optional<Listing> listing(const std::filesystem::path& folder, std::vector<std::string>& issues);

 private:
  ListingPool& pool_;
  std::vector<std::pair<std::filesystem::path, std::shared_ptr<ListingTask>>> roots_;
};

}  // namespace larkspan::scanner
