#pragma once
// The body of the "scan" thread: one index refresh, followed for a newly added directory by its
// automatic storage analysis, with the failure texts of the run.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "scanner/refresh_index.hpp"
#include "space/space_events.hpp"

namespace larkspan::app {

struct AnalysisTarget {
  std::filesystem::path directory;
  uint64_t request = 0;  // when the directory was added, in ms since 1970
};

struct RefreshThreadJob {
  scanner::RefreshJob run;
  std::optional<AnalysisTarget> analysis;
  space::SpaceEventSender space_events;
  // Whatever ends the task when dropped (the controller's task guard); released when the thread ends.
  std::shared_ptr<void> guard;
};

// Runs the refresh and, when asked, the analysis; reports a failure as "扫描失败：{error:#}" (after
// "空间分析失败：{error:#}" when an analysis was asked for). Never throws.
void refresh_thread(RefreshThreadJob job);

}  // namespace larkspan::app
