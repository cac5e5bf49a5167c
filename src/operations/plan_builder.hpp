#pragma once
// The preview road: the operation dialog's request becomes a checked, fully snapshotted plan. The
// preview only reads; the plan the user confirms is checked again when it runs.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "operations/context.hpp"
#include "operations/events.hpp"
#include "operations/names.hpp"
#include "records/error.hpp"
#include "records/item.hpp"
#include "records/operation.hpp"

namespace larkspan::operations {

enum class VersionScope : uint8_t { JsonAndJar = 0, WholeInstance = 1 };

// The operation dialog's parameters.
struct OperationRequest {
  records::Action action = records::Action::Copy;
  ConflictPolicy conflict_policy = ConflictPolicy::Stop;
  VersionScope version_scope = VersionScope::JsonAndJar;
  std::vector<std::string> item_ids;
  std::filesystem::path target_parent;
  std::string new_name;
  std::filesystem::path restore_source;
  std::string fingerprint;
};

// What the controller hands to the preview task (besides the cancel flag and the event sender).
struct PreviewJob {
  OperationContext context;
  std::filesystem::path restore_source;
  std::filesystem::path target_parent;
  std::string new_name;
  std::string fingerprint;
  std::vector<records::Item> items;  // in the order of the request's ids
  ConflictPolicy conflict_policy = ConflictPolicy::Stop;
  VersionScope version_scope = VersionScope::JsonAndJar;
  records::Action action = records::Action::Copy;
};

Result<records::Plan> build_plan(const OperationContext& context, const std::vector<records::Item>& items,
                                 records::Action action, const std::optional<std::filesystem::path>& target_parent,
                                 const std::string& new_name, ConflictPolicy policy, VersionScope scope,
                                 const std::atomic<bool>& cancel);

// The body of the "operation-preview" task: a Status event, then PreviewReady with the plan or
// OperationMessage with "预览失败：{e:#}".
void run_preview(const PreviewJob& job, const std::atomic<bool>& cancel, const EventSender& events);

}  // namespace larkspan::operations
