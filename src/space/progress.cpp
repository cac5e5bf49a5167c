/*
 * Turns a running file count into status events, spaced by the clock. A SpaceProgress from
 * starting_now carries the sender, the start and the time of the last report from call to call;
 * calls that come too early return without sending.
 */
#include "space/progress.hpp"

#include <string>

namespace larkspan::space {

SpaceProgress SpaceProgress::starting_now(SpaceEventSender sender, uint64_t generation) {
  SpaceProgress progress;
  progress.start = Clock::now();
  progress.last_report = progress.start - std::chrono::seconds(1);
  progress.sender = std::move(sender);
  progress.generation = generation;
  return progress;
}

namespace {

void send_report(SpaceProgress& progress, uint64_t files, SpaceProgress::Clock::time_point now) {
  // A reading before the start counts as zero; otherwise the cast cuts to whole seconds, so 1.9 s
  // shows as 1.
  const auto elapsed = now >= progress.start ? now - progress.start : SpaceProgress::Clock::duration::zero();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  std::string text = "空间分析：已读取 " + std::to_string(files) + " 个文件，用时 " + std::to_string(seconds) + " 秒";
  if (progress.sender) (void)progress.sender(SpaceStatus{std::move(text), progress.generation});
}

}  // namespace

void report_progress_at(SpaceProgress& progress, uint64_t files, SpaceProgress::Clock::time_point now) {
  if (now < progress.last_report || now - progress.last_report < kSpaceProgressInterval) return;
  send_report(progress, files, now);
  progress.last_report = now;
}

void report_progress(SpaceProgress& progress, uint64_t files) {
  const auto now = SpaceProgress::Clock::now();
  if (now < progress.last_report || now - progress.last_report < kSpaceProgressInterval) return;
  send_report(progress, files, now);
  // Read again after the send, so a sender that takes 300 ms doesn't use up the 250 ms pause.
  progress.last_report = SpaceProgress::Clock::now();
}

}  // namespace larkspan::space
