#pragma once
// Depth-first walk of one root that never follows a link nor leaves the root's file system, and hands
// every step to an apply function.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "records/error.hpp"

namespace larkspan::space {

enum class WalkEventKind { RootEntered, DirEntered, File, DirLeft, Skipped };

// One step of a walk. `parent` is the walk id of the directory being listed (DirEntered, File,
// Skipped); `id` is the directory's own walk id (RootEntered: 0, DirEntered, DirLeft). `path` is the
// entry's full path (RootEntered, DirEntered, File), valid while the apply function runs.
struct WalkEvent {
  WalkEventKind kind = WalkEventKind::RootEntered;
  std::optional<uint64_t> parent;
  std::string_view path;
  uint64_t id = 0;
  uint64_t size = 0;
};

// Most directories open at once in one walk, the root's included.
inline constexpr size_t kMaxWalkDepth = 1024;

// The apply function answers, for RootEntered and DirEntered, whether to descend.
using WalkApply = std::function<bool(const WalkEvent&)>;

enum class WalkOutcome { Completed, Cancelled, Failed };

struct WalkResult {
  WalkOutcome outcome = WalkOutcome::Completed;
  std::optional<Error> error;  // the root's error when failed
  bool root_entered = false;   // RootEntered was handed over
};

// Walks `root` (checked with the link guard; the guarded path is the one walked and reported).
// Nothing below the root fails the walk: an unreadable or refused entry is one Skipped event.
WalkResult walk_root(const std::filesystem::path& root, const std::atomic<bool>& cancel, const WalkApply& apply);

}  // namespace larkspan::space
