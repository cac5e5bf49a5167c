/*
 * Builds one size tree in two stages. The first walks the roots into the main tree and collects
 * deeper directories as work directories; the second walks each of those into a tree of its own
 * and merges it into the main one, either on the calling thread or through walker threads that
 * send messages back. A vector of flags, one per node of the first stage, records which work
 * directories were merged, and the rest are marked incomplete at the end. Refused or failed paths
 * and cancelling still give a tree, with skipped counts and incomplete marks; other errors end the
 * run.
 */
#include "space/analysis.hpp"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

#include "paths/paths.hpp"
#include "platform/os_error.hpp"
#include "space/item_lookup.hpp"
#include "space/roots.hpp"
#include "space/tree_builder.hpp"
#include "space/walk.hpp"
#include "space/walker.hpp"
#include "space/walker_channel.hpp"

namespace larkspan::space {

namespace {

// Marks every work directory that no walked subtree covered (cancelled, refused or failed before it
// was entered) incomplete, with all its ancestors: its size is only a lower bound.
void mark_uncovered(SpaceTree& main, const std::vector<WorkDir>& work_dirs, const std::vector<bool>& covered) {
  for (const WorkDir& dir : work_dirs) {
    if (dir.node < covered.size() && covered[dir.node]) continue;
    mark_incomplete_upwards(main, dir.node);
  }
}

// The driver's own walk of the work directories, one after the other.
Result<void> walk_work_dirs_in_turn(SpaceTree& main, const std::vector<WorkDir>& work_dirs, const WorkDirIndex& index,
                                    std::vector<bool>& covered, const std::vector<records::Item>& items,
                                    const std::atomic<bool>& cancel, SpaceProgress& progress) {
  for (size_t k = 0; k < work_dirs.size(); ++k) {
    // main.cancelled is false on entry, so only a merge in an earlier round can have set it. Seen
    // at k = 2 of 5 directories, it adds 3 to skipped, for positions 2, 3 and 4.
    if (main.cancelled) {
      main.skipped = saturating_add(main.skipped, work_dirs.size() - k);
      break;
    }
    // Worked out anew each round, because every merge may have added nodes to the main tree.
    const uint64_t budget = own_walk_budget(main.nodes.size());

    // Checked again right before the walk, since the directory may have been replaced by a link
    // after the first stage met it.
    Result<std::filesystem::path> guarded = paths::guard_no_links(work_dirs[k].path);
    SpaceTree sub = new_tree(guarded.ok());
    if (!guarded) {
      sub.skipped = 1;
    } else {
      Result<std::vector<std::filesystem::path>> prepared = prepare_roots({*guarded});
      // An error here ends the whole run, unlike a refused directory or a failed walk, which only
      // add to skipped.
      if (!prepared) return prepared.error();
      const ItemLookup lookup = build_item_lookup(items);
      // The part's tree counts its files from zero, so progress needs the main tree's count from
      // before the merge as its base.
      const uint64_t base = main.files;
      for (const std::filesystem::path& root : *prepared) {
        TreeBuilder builder(sub, lookup, budget);
        builder.progress = &progress;
        builder.progress_base = base;
        WalkResult walked = walk_root(root, cancel, [&](const WalkEvent& event) { return apply_event(builder, event); });
        if (walked.outcome == WalkOutcome::Failed) {
          sub.skipped = saturating_add(sub.skipped, 1);
          sub.nodes[0].complete = false;
        } else if (walked.outcome == WalkOutcome::Cancelled) {
          mark_open_directories_incomplete(builder);
          sub.cancelled = true;
          sub.nodes[0].complete = false;
          // A root that was entered shows the break through its incomplete marks; one that was
          // never entered is counted as skipped instead.
          if (!walked.root_entered) sub.skipped = saturating_add(sub.skipped, 1);
          break;
        }
      }
    }
    // The part must be summed before it is merged, as the main tree is not summed again
    // afterwards.
    sum_totals(sub);
    merge_subtree(main, std::move(sub), index, &covered);
  }
  return {};
}

// Only the calling thread changes the main tree. The walkers share nothing but the items, the
// cancel flag and the file counter, and send their results as messages, so the tree needs no lock.
Result<void> walk_work_dirs_in_parallel(SpaceTree& main, const std::vector<WorkDir>& work_dirs,
                                        const WorkDirIndex& index, std::vector<bool>& covered,
                                        const std::vector<records::Item>& items, const std::atomic<bool>& cancel,
                                        SpaceProgress& progress, const WalkerThreadStart& start_walker) {
  // Starts at the first stage's count so that progress carries on from there. It is declared
  // before the threads, so it outlives them when the run unwinds.
  std::atomic<uint64_t> file_counter{main.files};
  std::optional<Error> failure;
  std::vector<std::jthread> threads;  // joined on every way out, also when the run unwinds
  threads.reserve(kWalkerThreads);
  {
    WalkerReceiver receiver;
    for (size_t t = 0; t < kWalkerThreads; ++t) {
      std::vector<std::filesystem::path> share = walker_share(work_dirs, t);
      WalkerSender sender = receiver.make_sender();
      try {
        threads.push_back(start_walker(
            [share = std::move(share), sender = std::move(sender), &items, &cancel, &file_counter]() mutable {
              // Moved into a local so that the sender ends with this body and not with the
              // function object that holds the lambda, which may live longer.
              WalkerSender own = std::move(sender);
              try {
                // An exception leaving a thread's body would terminate the process, so it is
                // turned into a message and becomes the run's error.
                walk_worker(std::move(share), own, items, cancel, file_counter);
              } catch (const std::exception& e) {
                (void)own.send(WalkerFailed{Error(e.what())});
              } catch (...) {
                (void)own.send(WalkerFailed{Error("unknown failure")});
              }
            }));
      } catch (const std::system_error& e) {
        // The lambda (and with it the sender) is gone with the failed start.
        if (!failure) failure = platform::os_error(e.code().value());
      }
    }
    // A failure does not end this loop. The remaining messages are still taken in, the first
    // failure is kept, and it is returned once the threads are joined.
    while (std::optional<WalkerMessage> message = receiver.receive()) {
      if (auto* count = std::get_if<FileCount>(&*message)) {
        report_progress(progress, count->counter_after);
      } else if (auto* skipped = std::get_if<SkippedRoot>(&*message)) {
        main.skipped = saturating_add(main.skipped, skipped->paths);
        main.nodes[0].complete = false;
      } else if (auto* subtree = std::get_if<Subtree>(&*message)) {
        merge_subtree(main, std::move(subtree->tree), index, &covered);
      } else if (auto* failed = std::get_if<WalkerFailed>(&*message)) {
        if (!failure) failure = failed->error;
      }
    }
  }
  for (std::jthread& thread : threads) thread.join();
  if (failure) return *failure;
  return {};
}

}  // namespace

std::jthread start_walker_thread(std::function<void()> body) { return std::jthread(std::move(body)); }

uint64_t own_walk_budget(uint64_t main_nodes) {
  // The comparison keeps the unsigned subtraction from wrapping when the main tree is at or over
  // kMaxNodes. With 100 nodes left, or none, the budget is 256; with 5000 left it is 5000.
  return std::max<uint64_t>(kOwnWalkMinBudget, main_nodes < kMaxNodes ? kMaxNodes - main_nodes : 0);
}

std::vector<std::filesystem::path> walker_share(const std::vector<WorkDir>& work_dirs, size_t walker) {
  std::vector<std::filesystem::path> share;
  // With 10 directories walker 1 gets positions 1, 5 and 9, and walker 3 gets 3 and 7. A walker
  // number past the end of the list gives an empty share.
  for (size_t k = walker; k < work_dirs.size(); k += kWalkerThreads) share.push_back(work_dirs[k].path);
  return share;
}

Result<SpaceTree> analyze_sources(const std::vector<std::filesystem::path>& roots,
                                  const std::vector<records::Item>& items, const std::atomic<bool>& cancel,
                                  SpaceProgress& progress, const WalkerThreadStart& start_walker) {
  std::vector<std::filesystem::path> accepted;
  accepted.reserve(roots.size());
  uint64_t refused = 0;
  for (const std::filesystem::path& root : roots) {
    Result<std::filesystem::path> guarded = paths::guard_no_links(root);
    if (guarded) {
      accepted.push_back(std::move(*guarded));
    } else {
      // A refused root does not fail the run: it is left out of the walk and counted in skipped.
      ++refused;
    }
  }
  Result<std::vector<std::filesystem::path>> prepared = prepare_roots(accepted);
  if (!prepared) return prepared.error();

  SpaceTree main = new_tree(refused == 0);
  main.skipped = refused;
  // Room for the largest tree at once: growing it by copying would touch every node again, and
  // pages of the reservation that are never used are never touched.
  main.nodes.reserve(kMaxNodes);
  const ItemLookup lookup = build_item_lookup(items);
  std::vector<WorkDir> work_dirs;

  for (const std::filesystem::path& root : *prepared) {
    TreeBuilder builder(main, lookup, kMaxNodes);
    // Only the first stage's builders get this list; the walks in turn have none and use
    // apply_event instead of apply_top_event.
    builder.work_dirs = &work_dirs;
    builder.progress = &progress;
    WalkResult walked = walk_root(root, cancel, [&](const WalkEvent& event) { return apply_top_event(builder, event); });
    // A root that fails leaves the others to be walked, while cancelling ends the loop.
    if (walked.outcome == WalkOutcome::Failed) {
      main.skipped = saturating_add(main.skipped, 1);
      main.nodes[0].complete = false;
    } else if (walked.outcome == WalkOutcome::Cancelled) {
      mark_open_directories_incomplete(builder);
      main.cancelled = true;
      main.nodes[0].complete = false;
      break;
    }
  }
  if (main.cancelled) {
    // The work directories met so far were never walked: their sizes are lower bounds.
    for (const WorkDir& dir : work_dirs) main.nodes[dir.node].complete = false;
    main.skipped = saturating_add(main.skipped, work_dirs.size());
  }
  sum_totals(main);
  // A cancelled run returns its partial tree as a success, already summed; callers tell it by the
  // cancelled flag.
  if (main.cancelled || work_dirs.empty()) return main;

  WorkDirIndex index;
  index.reserve(work_dirs.size());
  for (const WorkDir& dir : work_dirs) index.emplace(dir.path.native(), dir.node);
  // Indexed by node number. Every work directory's node exists by now, so the size taken here
  // covers them all.
  std::vector<bool> covered(main.nodes.size(), false);

  // Seven work directories are walked in turn; from eight on, each of the four walkers has at
  // least two.
  Result<void> phase2 = work_dirs.size() < kParallelFrom
                            ? walk_work_dirs_in_turn(main, work_dirs, index, covered, items, cancel, progress)
                            : walk_work_dirs_in_parallel(main, work_dirs, index, covered, items, cancel, progress,
                                                         start_walker);
  if (!phase2) return phase2.error();
  // Has to follow the last merge, since until then a directory without its flag may still be
  // covered.
  mark_uncovered(main, work_dirs, covered);
  return main;
}

Result<SpaceTree> analyze_directory(const std::filesystem::path& directory, const std::vector<records::Item>& items,
                                    const std::atomic<bool>& cancel, SpaceProgress& progress) {
  // Uses the default thread start, so a directory with enough work directories below it is
  // measured by walker threads too.
  return analyze_sources({directory}, items, cancel, progress);
}

void space_analysis_task(const std::vector<std::filesystem::path>& roots, const std::vector<records::Item>& items,
                         const std::atomic<bool>& cancel, uint64_t generation, const SpaceEventSender& sender,
                         const WalkerThreadStart& start_walker) {
  SpaceProgress progress = SpaceProgress::starting_now(sender, generation);
  std::optional<Error> failure;
  // A thrown std::exception ends in the same status message as a returned error.
  try {
    Result<SpaceTree> tree = analyze_sources(roots, items, cancel, progress, start_walker);
    if (tree) {
      (void)sender(SpaceResult{std::move(*tree), generation});
      // Leaving here keeps the send at the end for failures: both ways of reaching it have set
      // failure.
      return;
    }
    failure = tree.error();
  } catch (const std::exception& e) {
    failure = Error(e.what());
  }
  (void)sender(SpaceStatus{"空间分析失败：" + failure->chain(), generation});
}

}  // namespace larkspan::space
