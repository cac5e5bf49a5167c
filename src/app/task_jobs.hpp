#pragma once
// What the controller hands each background task, and the bodies of the task threads. Each job owns
// everything its task uses, its TaskGuard included; the task ends when the job is dropped (the file
// operation hands its guard back to the controller instead). No body lets an exception out.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands.hpp"
#include "app/events.hpp"
#include "app/task_guard.hpp"
#include "operations/context.hpp"
#include "operations/names.hpp"
#include "operations/plan_builder.hpp"
#include "records/item.hpp"
#include "records/operation.hpp"
#include "records/settings.hpp"
#include "scanner/refresh_events.hpp"
#include "space/space_events.hpp"

namespace larkspan::app {

struct SpaceJob {
  TaskGuard guard;
  EventSender events;
  std::vector<std::filesystem::path> roots;
  std::vector<records::Item> items;
  SharedFlag cancel;
  uint64_t request = 0;
};

struct DuplicateJob {
  TaskGuard guard;
  EventSender events;
  std::vector<records::Item> items;
  SharedFlag cancel;
};

struct PreviewJob {
  TaskGuard guard;
  EventSender events;
  operations::OperationContext context;
  std::vector<records::Item> items;
  records::Action action = records::Action::Copy;
  uint8_t conflict = 0;
  operations::VersionScope scope = operations::VersionScope::JsonAndJar;
  std::filesystem::path target;
  std::string new_name;
  std::filesystem::path restore_source;
  std::string fingerprint;
  SharedFlag cancel;
};

struct OperationJob {
  EventSender events;
  CommandSender commands;
  TaskGuard guard;
  operations::OperationContext context;
  records::Plan plan;
  SharedFlag cancel;
};

// "scan" is refresh_thread (app/refresh_thread.hpp).
// "space-analysis": the storage analysis of the given roots.
void space_analysis_thread(SpaceJob job);
// "duplicates": the duplicate finder over the indexed items.
void duplicate_scan_thread(DuplicateJob job);
// "operation-preview": builds and checks the plan and sends it, or the failure.
void operation_preview_thread(PreviewJob job);
// "file-operation": carries the plan out and sends OperationFinished or OperationFailed, with the
// guard, to the controller.
void file_operation_thread(OperationJob job);

// The text of the exception being handled (its what()), which fills the error placeholder of a
// failure text. Call only inside a catch block.
std::string exception_text();
// The text for an exception that carries none; like what(), a cause shown as it is.
inline constexpr std::string_view kUnknownException = "unknown exception";

// The task bodies' own event forms turned into the interface's events.
scanner::RefreshEventSink refresh_event_sink(const EventSender& events);
space::SpaceEventSender space_event_sink(const EventSender& events);

}  // namespace larkspan::app
