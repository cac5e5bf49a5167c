/*
 * Turns the events of a directory walk into tree nodes and counters. open_dirs links the walk's
 * ids to tree nodes: an entered directory is recorded there, its entries find their parent through
 * it, and leaving it removes the record. The three public functions share apply and differ in how
 * they serve progress. Bytes are put on the file's node or its nearest kept directory, so
 * directory totals need sum_totals afterwards.
 */
#include "space/tree_builder.hpp"

#include <string_view>

namespace larkspan::space {

namespace {

std::string_view last_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool has_temporary_name(std::string_view path) { return last_name(path).starts_with(kTemporaryPrefix); }

// Null for an event without a parent and for an id that isn't open; apply then uses node 0.
const OpenDir* open_dir(const TreeBuilder& builder, std::optional<uint64_t> id) {
  if (!id) return nullptr;
  auto found = builder.open_dirs.find(*id);
  return found == builder.open_dirs.end() ? nullptr : &found->second;
}

// classify_path of an entry of `dir`: its own name decides, else the category of the directory's path.
SpaceCategory entry_category(const OpenDir* dir, std::string_view path) {
  if (dir == nullptr) return classify_path(path);
  // The innermost content folder wins, so a name that selects nothing takes the category already
  // worked out for the directory, without scanning the whole path again.
  return folder_category(last_name(path)).value_or(dir->category);
}

template <class Sink>
bool apply(TreeBuilder& b, const WalkEvent& event, Sink&& serve_progress) {
  SpaceTree& tree = b.tree;
  switch (event.kind) {
    case WalkEventKind::RootEntered:
    case WalkEventKind::DirEntered: {
      const OpenDir* dir = open_dir(b, event.parent);
      const uint64_t depth = dir != nullptr ? dir->depth + 1 : 0;
      const uint64_t parent = dir != nullptr ? dir->node : 0;
      const SpaceCategory category = entry_category(dir, event.path);
      if (has_temporary_name(event.path)) {
        tree.skipped = saturating_add(tree.skipped, 1);
        tree.nodes[parent].complete = false;
        // walk_root sends DirLeft even for a directory that was turned down, so it gets a record
        // too. The record points to the parent, as no node was made.
        b.open_dirs[event.id] = OpenDir{depth, parent, category};
        return false;
      }
      const bool forced = event.kind == WalkEventKind::RootEntered;
      const uint64_t node = add_node(tree, event.path, parent, true, b.lookup, b.budget, forced, category);
      b.open_dirs[event.id] = OpenDir{depth, node, category};
      // A root has depth 0, so depth 2 is a folder inside a root's subfolder. If the tree was
      // full, node equals parent and there is no node to graft onto later; the directory is then
      // walked at once and its contents count on the parent.
      if (depth == 2 && b.work_dirs != nullptr && node != parent) {
        b.work_dirs->push_back(WorkDir{node, std::filesystem::path(event.path)});
        return false;
      }
      return true;
    }
    case WalkEventKind::File: {
      const OpenDir* dir = open_dir(b, event.parent);
      const uint64_t parent = dir != nullptr ? dir->node : 0;
      if (has_temporary_name(event.path)) {
        tree.skipped = saturating_add(tree.skipped, 1);
        tree.nodes[parent].complete = false;
        return true;
      }
      const SpaceCategory own = entry_category(dir, event.path);
      const uint64_t node = add_node(tree, event.path, parent, false, b.lookup, b.budget, false, own);
      tree.files += 1;
      // When the budget left no room, node is the parent directory and the size is added there.
      tree.nodes[node].bytes = saturating_add(tree.nodes[node].bytes, event.size);
      const size_t category = static_cast<size_t>(own);
      tree.bytes[category] = saturating_add(tree.bytes[category], event.size);
      if (tree.files % 1024 == 0) serve_progress();
      return true;
    }
    case WalkEventKind::DirLeft: b.open_dirs.erase(event.id); return true;
    case WalkEventKind::Skipped: {
      tree.skipped = saturating_add(tree.skipped, 1);
      const OpenDir* dir = open_dir(b, event.parent);
      tree.nodes[dir != nullptr ? dir->node : 0].complete = false;
      return true;
    }
  }
  return true;
}

}  // namespace

void mark_open_directories_incomplete(TreeBuilder& builder) {
  // A cancelled walk returns without DirLeft for what is still open, so the records left here are
  // the directories read in part. This must run before sum_totals, which passes the flag up to the
  // ancestors.
  for (const auto& [id, dir] : builder.open_dirs) builder.tree.nodes[dir.node].complete = false;
}

bool apply_top_event(TreeBuilder& builder, const WalkEvent& event) {
  return apply(builder, event, [&] {
    if (builder.progress != nullptr) report_progress(*builder.progress, builder.tree.files);
  });
}

bool apply_event(TreeBuilder& builder, const WalkEvent& event) {
  return apply(builder, event, [&] {
    if (builder.progress != nullptr) {
      report_progress(*builder.progress, saturating_add(builder.progress_base, builder.tree.files));
    }
  });
}

bool apply_event_in_worker(TreeBuilder& builder, const WalkEvent& event) {
  return apply(builder, event, [&] {
    WorkerProgress* worker = builder.worker;
    if (worker == nullptr || worker->counter == nullptr) return;
    // Adds what is new since the last call: with 2048 files now and 1024 added before, 1024 go to
    // the shared counter. fetch_add returns the value before the addition, so the sum sent below
    // includes this share and those of other threads so far.
    const uint64_t difference = builder.tree.files - worker->last_added;
    const uint64_t before = worker->counter->fetch_add(difference, std::memory_order_seq_cst);
    worker->last_added = builder.tree.files;
    if (worker->send_file_count) worker->send_file_count(before + difference);
  });
}

}  // namespace larkspan::space
