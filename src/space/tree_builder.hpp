#pragma once
// Applying the steps of a directory walk to a tree: nodes under a budget, sizes, skipped entries,
// work directories set aside in the first phase, and the progress served every 1024 files.

#include <atomic>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "space/progress.hpp"
#include "space/space_tree.hpp"
#include "space/walk.hpp"

namespace larkspan::space {

// The program's temporary names, which every walk leaves out.
inline constexpr std::string_view kTemporaryPrefix = ".larkspan-";

// Progress sink of a walker thread: its share of the shared file counter and its message to the run.
struct WorkerProgress {
  std::atomic<uint64_t>* counter = nullptr;
  uint64_t last_added = 0;
  std::function<void(uint64_t counter_after)> send_file_count;
};

// A directory the walk has entered and not yet left.
struct OpenDir {
  uint64_t depth = 0;                             // below the root
  uint64_t node = 0;                              // its node, or the node its contents count on
  SpaceCategory category = SpaceCategory::Other;  // classify_path of its path
};

struct TreeBuilder {
  TreeBuilder(SpaceTree& tree, const ItemLookup& lookup, uint64_t budget)
      : tree(tree), lookup(lookup), budget(budget) {}

  std::unordered_map<uint64_t, OpenDir> open_dirs;  // by walk id
  SpaceTree& tree;
  const ItemLookup& lookup;
  uint64_t budget;
  std::vector<WorkDir>* work_dirs = nullptr;  // first phase only
  SpaceProgress* progress = nullptr;          // apply_top_event, apply_event
  uint64_t progress_base = 0;                 // apply_event: the main tree's files when this walk began
  WorkerProgress* worker = nullptr;           // apply_event_in_worker
};

// After a cancelled walk: the directories it still had open were read only in part, so their
// sizes (and, once summed, their ancestors') are lower bounds.
void mark_open_directories_incomplete(TreeBuilder& builder);

// First phase of a run: sets directories two levels below the root aside as work directories.
bool apply_top_event(TreeBuilder& builder, const WalkEvent& event);
// The run's own walk of a work directory.
bool apply_event(TreeBuilder& builder, const WalkEvent& event);
// A walker thread's walk.
bool apply_event_in_worker(TreeBuilder& builder, const WalkEvent& event);

}  // namespace larkspan::space
