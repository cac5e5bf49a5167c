/*
 * Works out how many bytes an item takes and hands the item with that figure to the refresh
 * writer. measure_size asks measure, which uses a cached total or the stat of an already opened
 * file where it can, and otherwise guards the path and walks the directory. The walk takes its
 * listings from the pool and turns what it finds into events for measure_size_step, which adds up
 * state.frames and fills the shared SizeCache. Item order matters for that cache: a total recorded
 * by an earlier walk spares a later item at the same path its own walk.
 */
#include "scanner/size_measure.hpp"

#include <limits>

#include "content/metadata_fs.hpp"
#include "paths/paths.hpp"
#include "scanner/list_dir.hpp"
#include "scanner/listing_pool.hpp"
#include "scanner/orderings.hpp"

namespace larkspan::scanner {

namespace {

using records::ItemKind;

// Compares before adding, because the unsigned sum would wrap round: the maximum less 1, plus 5,
// stays at the maximum instead of becoming 3.
uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

bool is_version_or_instance(ItemKind kind) { return kind == ItemKind::Version || kind == ItemKind::Instance; }

Error cancelled_error() { return Error("扫描已取消"); }

// Whether a file directly in the item's own directory counts towards its size.
bool counts_at_top(const SizeStepState& state, std::string_view name) {
  // The rules for a version and for an instance whose root lies elsewhere are complements. If both
  // are measured on one folder, a.jar counts for the version and options.txt for the instance, and
  // neither counts twice.
  const std::optional<std::string_view> extension = name_extension(name);
  const bool jar_or_json = extension && (*extension == "jar" || *extension == "json");
  if (state.kind == ItemKind::Version) return jar_or_json;
  if (state.kind == ItemKind::Instance && !state.path_is_root) return !jar_or_json;
  return true;
}

// One level of the depth-first walk. Entries and subdirectory tasks are counted separately because
// only directory entries have a task; frame is the level's place in state.frames, which differs
// from its depth in the stack.
struct OpenDirectory {
  std::shared_ptr<ListingTask> listed;
  std::size_t next = 0;
  std::size_t next_child = 0;  // the directory's next subdirectory task
  std::size_t frame = 0;
};

// The walk below an already guarded (canonical) directory path.
Result<SizeTotal> walk_canonical(const std::filesystem::path& canonical, SizeStepState& state,
                                 const std::atomic<bool>& cancel) {
  // The checked open refuses a link or a non-directory with its own message; a refusal for lack of
  // permission comes from opening the directory for its listing, so it is a directory that cannot be
  // listed: 0 bytes, incomplete, and no failure.
  Result<platform::DirHandle> own = paths::open_dir_checked(canonical);
  if (!own && !content::is_permission_denied(own.error())) return own.error();
  if (cancel.load()) return cancelled_error();

  // The item's own directory must become frame 0: the name filter and the left-out folders are
  // recognised by that index.
  state.frames.clear();
  auto total_of_frame0 = [&] { return SizeTotal{state.frames[0].bytes, state.frames[0].complete}; };
  // A frame is pushed even when the step says not to descend, so the leave step follows in either
  // case. For the item's own directory that happens when its total is already cached.
  if (!measure_size_step(state, EnterDirectory{std::nullopt, canonical, 0})) {
    measure_size_step(state, LeaveDirectory{0});
    return total_of_frame0();
  }
  if (!own) {
    measure_size_step(state, Incomplete{0});
    measure_size_step(state, LeaveDirectory{0});
    return total_of_frame0();
  }
  const Result<platform::FileStat> own_stat = own->stat_self();
  if (!own_stat) return own_stat.error();
  const uint64_t device = own_stat->dev;
  // Declared before every task, so that it outlives them.
  std::optional<ListingPool> own_pool;
  ListingPool& pool = state.listing_pool != nullptr ? *state.listing_pool : own_pool.emplace(0, nullptr);
  // A listing begun before discovery is found by the directory's stat. Only when there is none is
  // the handle opened above given to a new task.
  std::shared_ptr<ListingTask> root = pool.take_read_ahead(*own_stat);
  if (!root) {
    root = std::make_shared<ListingTask>(std::make_shared<const platform::DirHandle>(std::move(*own)), device,
                                         top_folders_walked(state.kind, state.path_is_root));
  }
  // A directory that opens but cannot be listed is no failure of the item: its total stands,
  // marked incomplete.
  if (pool.take(root).list_error) {
    measure_size_step(state, Incomplete{0});
    measure_size_step(state, LeaveDirectory{0});
    return total_of_frame0();
  }

  std::vector<OpenDirectory> stack;
  stack.push_back(OpenDirectory{std::move(root), 0, 0, 0});
  while (!stack.empty()) {
    // Checked before each entry. A cancelled walk returns no total, but folders it had already
    // left stay in the cache with their finished figures.
    if (cancel.load()) return cancelled_error();
    if (state.writer != nullptr) commit_due_writes(*state.writer);
    OpenDirectory& top = stack.back();
    ListingTask& directory = *top.listed;
    if (top.next == directory.entries.size()) {
      // Copied out because the pop destroys what `top` refers to. All subdirectories have been
      // left by now, so the frame's sum is final and can be passed to its parent.
      const std::size_t frame = top.frame;
      stack.pop_back();
      measure_size_step(state, LeaveDirectory{frame});
      continue;
    }
    const WalkEntry& entry = directory.entries[top.next++];
    const std::size_t parent = top.frame;
    switch (entry.kind) {
      case WalkEntry::Kind::Link:
      // Another file system mounted here counts like a reparse point: not followed.
      case WalkEntry::Kind::OtherDevice: measure_size_step(state, Incomplete{parent}); break;
      case WalkEntry::Kind::Directory: {
        // The index moves on for each directory entry, even one that is then given up. With
        // entries A (folder), f (file), B (folder), A takes children[0] and B children[1];
        // skipping the step for A would pair B with A's task.
        std::shared_ptr<ListingTask> child = std::move(directory.children[top.next_child++]);
        // Bounds how many levels are held open at once. A folder beyond that depth adds nothing
        // and leaves its parent incomplete.
        if (stack.size() >= kMaxOpenDirectories || !child) {
          measure_size_step(state, Incomplete{parent});
          break;
        }
        // A folder that cannot be opened gets no frame, so no total is cached for it; only the
        // parent is marked.
        if (pool.open(child).open_error) {
          measure_size_step(state, Incomplete{parent});
          break;
        }
        // The index the enter step is about to fill. Frames are not removed during a walk, so the
        // parent indexes held by the stack stay valid.
        const std::size_t index = state.frames.size();
        std::filesystem::path child_path = state.frames[parent].path / directory.name(entry);
        if (!measure_size_step(state, EnterDirectory{parent, std::move(child_path), index})) {
          // Leaving at once is what adds a cached total to the parent; a left-out folder adds
          // nothing.
          measure_size_step(state, LeaveDirectory{index});
          break;
        }
        // Listed only now that the walk goes into it.
        const ListingTask& listed = pool.take(child);
        // Unlike a failed open, this folder already has a frame, so its incomplete total is cached
        // and the mark reaches the parent through the leave step.
        if (listed.list_error) {
          measure_size_step(state, Incomplete{index});
          measure_size_step(state, LeaveDirectory{index});
          break;
        }
        // `top`, `directory` and `entry` may dangle after this push.
        stack.push_back(OpenDirectory{std::move(child), 0, 0, index});
        break;
      }
      case WalkEntry::Kind::File:
      case WalkEntry::Kind::Other:
        measure_size_step(state, FileFound{parent, directory.name(entry), entry.size});
        break;
    }
  }
  return total_of_frame0();
}

// The item's canonical path and its metadata: through its folder's handle when the run holds that
// folder, else by the link guard on the path.
Result<std::pair<std::filesystem::path, platform::FileStat>> checked_path(const records::Item& item, SizeStepState& state,
                                                                          const std::atomic<bool>& cancel) {
  if (state.folders != nullptr) {
    if (std::optional<content::GuardedEntry> entry = state.folders->entry(item.path)) {
      if (cancel.load()) return cancelled_error();
      return std::pair{entry->canonical(), entry->stat};
    }
  }
  Result<std::filesystem::path> canonical = paths::guard_no_links(item.path);
  if (!canonical) return canonical.error();
  if (cancel.load()) return cancelled_error();
  Result<platform::FileStat> stat = content::stat_no_follow(*canonical);
  if (!stat) return stat.error();
  return std::pair{std::move(*canonical), *stat};
}

// Tries the cheapest source first: the cache, the opened file's stat, then a guarded path with a
// walk if it is a directory. Versions and instances skip the cache, since their size leaves out
// part of the folder and a plain folder total would be wrong for them.
Result<SizeTotal> measure(records::Item& item, SizeStepState& state, const std::atomic<bool>& cancel,
                          const platform::FileStat* opened_file) {
  // What the walks of this run went through is no link and lies on a path without links: the walk
  // started from a guarded path and never followed one.
  if (!is_version_or_instance(item.kind)) {
    if (std::optional<SizeTotal> cached = state.cache.find(item.path)) {
      if (cancel.load()) return cancelled_error();
      return *cached;
    }
  }
  if (opened_file != nullptr && opened_file->type == platform::EntryType::File) {
    if (cancel.load()) return cancelled_error();
    return SizeTotal{opened_file->size, true};
  }
  Result<std::pair<std::filesystem::path, platform::FileStat>> checked = checked_path(item, state, cancel);
  if (!checked) return checked.error();
  const auto& [canonical, stat] = *checked;
  if (stat.type != platform::EntryType::Directory) return SizeTotal{stat.size, true};
  return walk_canonical(canonical, state, cancel);
}

}  // namespace

// Both find and put go through component_key, so a path is matched by its key and not by its exact
// spelling.
std::optional<SizeTotal> SizeCache::find(const std::filesystem::path& path) const {
  auto found = totals_.find(component_key(path));
  if (found == totals_.end()) return std::nullopt;
  return found->second;
}

void SizeCache::put(const std::filesystem::path& path, SizeTotal total) { totals_[component_key(path)] = total; }

// The choice the listing is given. The enter step of measure_size_step leaves out the same folders
// by its own test, so the two have to be changed together.
TopFolders top_folders_walked(ItemKind kind, bool path_is_root) {
  if (kind == ItemKind::Version) return TopFolders::None;
  if (kind == ItemKind::Instance && path_is_root) return TopFolders::AllButVersions;
  return TopFolders::All;
}

// Applies one walk event to the frames. The result matters only for EnterDirectory, where false
// means the folder is not to be walked; its frame exists all the same and still needs its
// LeaveDirectory.
bool measure_size_step(SizeStepState& state, const WalkEvent& event) {
  if (const auto* enter = std::get_if<EnterDirectory>(&event)) {
    SizeFrame frame;
    frame.parent = enter->parent;
    frame.path = enter->path;
    bool descend = true;
    // Applies only directly below frame 0: for an instance that is its own root, "versions" at the
    // top is left out, while mods/versions is counted. The frame is not marked for recording, so
    // its zero bytes never pass for the folder's real total.
    if (enter->parent && *enter->parent == 0 &&
        (state.kind == ItemKind::Version ||
         (state.kind == ItemKind::Instance && state.path_is_root && enter->path.filename().native() == "versions"))) {
      descend = false;
    } else if (!enter->parent && is_version_or_instance(state.kind)) {
      // The own directory of a version or instance is neither looked up nor recorded, because its
      // sum follows the filters for that kind.
      descend = true;
    } else if (std::optional<SizeTotal> cached = state.cache.find(enter->path)) {
      frame.bytes = cached->bytes;
      frame.complete = cached->complete;
      frame.record = true;
      descend = false;
    } else {
      frame.record = true;
    }
    state.frames.push_back(std::move(frame));
    return descend;
  }
  if (const auto* file = std::get_if<FileFound>(&event)) {
    // Counts files that are filtered out too: it paces the progress messages and is not part of
    // the size.
    ++state.files_seen;
    if (file->parent != 0 || counts_at_top(state, file->name)) {
      SizeFrame& parent = state.frames[file->parent];
      parent.bytes = saturating_add(parent.bytes, file->size);
      // True only for files in a folder directly inside the instance's own directory, since an
      // empty parent does not equal 0. mods/a.jar is cached, so that a mod item there needs no
      // stat of its own; a.txt at the top and mods/x/b.jar are not.
      if (state.kind == ItemKind::Instance && parent.parent == 0) {
        state.cache.put(parent.path / file->name, SizeTotal{file->size, true});
      }
    }
    if (state.writer != nullptr && state.files_seen % kFilesPerProgress == 0) {
      apply_scan_message(*state.writer,
                         ScanProgress{state.progress_text + " · 已读取 " + std::to_string(state.files_seen) + " 个文件",
                                      state.completed, state.total});
    }
    return true;
  }
  if (const auto* leave = std::get_if<LeaveDirectory>(&event)) {
    // Passes the finished sum upwards: a child with 300 bytes, incomplete, turns a parent with 100
    // into 400, incomplete. In this way one unreadable folder marks each level up to the item.
    const SizeFrame& frame = state.frames[leave->index];
    if (frame.record) state.cache.put(frame.path, SizeTotal{frame.bytes, frame.complete});
    if (frame.parent) {
      SizeFrame& parent = state.frames[*frame.parent];
      parent.bytes = saturating_add(parent.bytes, frame.bytes);
      if (!frame.complete) parent.complete = false;
    }
    return true;
  }
  const auto& incomplete = std::get<Incomplete>(event);
  state.frames[incomplete.index].complete = false;
  return true;
}

Result<SizeTotal> walk_directory_size(const std::filesystem::path& path, SizeStepState& state,
                                      const std::atomic<bool>& cancel) {
  // walk_canonical relies on a path already checked for links, so the check comes first.
  Result<std::filesystem::path> canonical = paths::guard_no_links(path);
  if (!canonical) return canonical.error();
  return walk_canonical(*canonical, state, cancel);
}

void MeasuredSizes::record(const std::string& id, const std::optional<SizeTotal>& size) {
  // Only ids already in the map are kept; others are ignored. An empty size is stored as well, for
  // an item whose measuring gave none.
  if (auto wanted = sizes_.find(id); wanted != sizes_.end()) wanted->second = size;
}

std::optional<SizeTotal> MeasuredSizes::find(const std::string& id) const {
  auto found = sizes_.find(id);
  // The caller cannot tell an id that is not in the map from one without a size; both come back
  // empty.
  if (found == sizes_.end()) return std::nullopt;
  return found->second;
}

// Returns the size only when measuring succeeded. A failed item returns nothing but is still
// written, as unavailable; a cancelled one is not written by this call and sets summary.cancelled.
std::optional<SizeTotal> measure_size(records::Item item, uint64_t total, SizeCache& cache,
                                      const std::atomic<bool>& cancel, RefreshSummary& summary, ScanWriter& writer,
                                      ListingPool* listing_pool, content::GuardedFolders* folders,
                                      const platform::FileStat* opened_file) {
  if (cancel.load()) {
    summary.cancelled = true;
    return std::nullopt;
  }
  SizeStepState state{
      item.kind, same_components(item.path, item.root), cache,        {},     0, &writer, summary.completed,
      total,     "统计目录大小 · " + item.name,         listing_pool, folders};
  apply_scan_message(writer, ScanProgress{state.progress_text, summary.completed, total});

  Result<SizeTotal> measured = measure(item, state, cancel, opened_file);
  std::optional<SizeTotal> stored;
  if (measured) {
    stored = *measured;
    item.size = measured->bytes;
    item.size_complete = measured->complete;
    // An incomplete total leaves out what could not be read, so the item's status says that the
    // figure is a lower bound.
    if (!measured->complete) item.metadata_status += kLowerBoundNote;
  } else if (cancel.load()) {
    // Tested before the failure branch: an error that arrives with the flag set is put down to the
    // cancel, so the item is not stored as unavailable.
    summary.cancelled = true;
    return std::nullopt;
  } else {
    item.available = false;
    item.metadata_status += "；大小计算失败：" + measured.error().message();
  }
  apply_scan_message(writer, ScanUpsert{std::move(item)});
  // Failed items count as well, so that progress can reach the total.
  ++summary.completed;
  return stored;
}

}  // namespace larkspan::scanner
