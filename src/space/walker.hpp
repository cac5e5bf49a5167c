#pragma once
// A walker thread of the parallel phase: walks its share of the work directories into a tree of
// its own and hands it to the run.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "records/item.hpp"
#include "space/walker_channel.hpp"

namespace larkspan::space {

inline constexpr uint64_t kWalkerBudget = 25000;

// Sends any number of FileCount, then exactly one Subtree or SkippedRoot.
void walk_worker(std::vector<std::filesystem::path> work_dirs, WalkerSender sender,
                 const std::vector<records::Item>& items, const std::atomic<bool>& cancel,
                 std::atomic<uint64_t>& file_counter);

}  // namespace larkspan::space
