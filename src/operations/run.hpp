#pragma once
// Carrying out a confirmed plan: every check of the preview again, a test of the world locks, then
// the units one by one in plan order, each under its own locks and against a fresh snapshot of its
// source, with the journal written after every outcome. Stops at the first failing unit; committed
// units stay committed.

#include <atomic>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "operations/context.hpp"
#include "operations/events.hpp"
#include "operations/services.hpp"
#include "records/operation.hpp"

namespace larkspan::operations {

// The run reached its units: the journal record as it ended (the controller's OperationFinished).
struct RunFinished {
  records::Report report;
};
// The run ended on an error before or between units (the controller's OperationFailed).
struct RunFailed {
  std::vector<std::filesystem::path> touched;  // each unit's source, then its destination
  std::string message;
};
using RunResult = std::variant<RunFinished, RunFailed>;

// The body of the "file-operation" task.
RunResult run_plan(const OperationContext& context, const records::Plan& plan, const std::atomic<bool>& cancel,
                   const EventSender& events, const RunServices& services);

// The name of a unit's staging folder: ".larkspan-{plan id}-{position}.partial".
std::string staging_name(const std::string& plan_id, std::size_t position);

}  // namespace larkspan::operations
