/*
 * Guards one walker's share of work directories, prepares the accepted ones as roots, walks them
 * in turn into a single tree and sends that tree once the last walk ends or cancellation stops the
 * loop. Each directory gets its own builder, while the tree, the item lookup and the progress
 * record are shared by all of them. Refused, failed and unreached directories end up in the tree's
 * skipped count.
 */
#include "space/walker.hpp"

#include "paths/paths.hpp"
#include "space/item_lookup.hpp"
#include "space/roots.hpp"
#include "space/tree_builder.hpp"
#include "space/walk.hpp"

namespace larkspan::space {

void walk_worker(std::vector<std::filesystem::path> work_dirs, WalkerSender sender,
                 const std::vector<records::Item>& items, const std::atomic<bool>& cancel,
                 std::atomic<uint64_t>& file_counter) {
  std::vector<std::filesystem::path> accepted;
  accepted.reserve(work_dirs.size());
  uint64_t refused = 0;
  for (const std::filesystem::path& dir : work_dirs) {
    Result<std::filesystem::path> guarded = paths::guard_no_links(dir);
    if (guarded) {
      accepted.push_back(std::move(*guarded));
    } else {
      ++refused;
    }
  }
  Result<std::vector<std::filesystem::path>> prepared = prepare_roots(accepted);
  // The count covers the whole share, refused directories included, and the return keeps this the
  // one closing message.
  if (!prepared) {
    (void)sender.send(SkippedRoot{prepared.error(), work_dirs.size()});
    return;
  }

  SpaceTree tree = new_tree(refused == 0);
  tree.skipped = refused;
  tree.nodes.reserve(kWalkerBudget);
  const ItemLookup lookup = build_item_lookup(items);
  WorkerProgress progress;
  progress.counter = &file_counter;
  progress.send_file_count = [&](uint64_t after) { (void)sender.send(FileCount{after}); };

  const std::vector<std::filesystem::path>& dirs = *prepared;
  for (size_t i = 0; i < dirs.size(); ++i) {
    TreeBuilder builder(tree, lookup, kWalkerBudget);
    builder.worker = &progress;
    WalkResult walked = walk_root(dirs[i], cancel,
                                  [&](const WalkEvent& event) { return apply_event_in_worker(builder, event); });
    // A failed root costs one skip and the completeness of node 0; the loop still goes on to the
    // next directory.
    if (walked.outcome == WalkOutcome::Failed) {
      tree.skipped = saturating_add(tree.skipped, 1);
      tree.nodes[0].complete = false;
    } else if (walked.outcome == WalkOutcome::Cancelled) {
      mark_open_directories_incomplete(builder);
      tree.cancelled = true;
      tree.nodes[0].complete = false;
      // Work directories that were never entered count as skipped; the run marks them incomplete.
      const uint64_t never_walked = (dirs.size() - i - 1) + (walked.root_entered ? 0 : 1);
      // With five directories and a cancel at i = 2, two were never reached; a third is added when
      // the walk stopped before entering its own root.
      tree.skipped = saturating_add(tree.skipped, never_walked);
      break;
    }
  }
  sum_totals(tree);
  (void)sender.send(Subtree{std::move(tree)});
}

}  // namespace larkspan::space
