#pragma once
// The storage analysis run: checks and orders the roots, walks them two levels down, then measures
// the deeper directories itself (fewer than 8) or with four walker threads, grafting each part in.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "records/error.hpp"
#include "records/item.hpp"
#include "space/progress.hpp"
#include "space/space_events.hpp"
#include "space/space_tree.hpp"

namespace larkspan::space {

inline constexpr uint64_t kOwnWalkMinBudget = 256;
inline constexpr size_t kParallelFrom = 8;
inline constexpr size_t kWalkerThreads = 4;

// Starts one walker thread running `body`. A start that fails throws std::system_error, as the
// std::jthread constructor does; the run then ends with that error once the walkers that did start
// have ended.
using WalkerThreadStart = std::function<std::jthread(std::function<void()> body)>;
std::jthread start_walker_thread(std::function<void()> body);

// Node budget of a work directory the run walks itself: what the main tree has left, at least 256.
uint64_t own_walk_budget(uint64_t main_nodes);

// The work directories walker `walker` (0 to 3) receives: those at positions k with k mod 4 == walker.
std::vector<std::filesystem::path> walker_share(const std::vector<WorkDir>& work_dirs, size_t walker);

Result<SpaceTree> analyze_sources(const std::vector<std::filesystem::path>& roots,
                                  const std::vector<records::Item>& items, const std::atomic<bool>& cancel,
                                  SpaceProgress& progress, const WalkerThreadStart& start_walker = start_walker_thread);

Result<SpaceTree> analyze_directory(const std::filesystem::path& directory, const std::vector<records::Item>& items,
                                    const std::atomic<bool>& cancel, SpaceProgress& progress);

// Body of the "space-analysis" task (the controller holds the task guard around it): runs the
// analysis and sends SpaceResult, or SpaceStatus "空间分析失败：{error:#}" when it fails.
void space_analysis_task(const std::vector<std::filesystem::path>& roots, const std::vector<records::Item>& items,
                         const std::atomic<bool>& cancel, uint64_t generation, const SpaceEventSender& sender,
                         const WalkerThreadStart& start_walker = start_walker_thread);

}  // namespace larkspan::space
