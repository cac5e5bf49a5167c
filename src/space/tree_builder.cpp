#include "space/tree_builder.hpp"

#include <string_view>

namespace larkspan::space {

namespace {

bool has_temporary_name(std::string_view text) {
  size_t slash = text.rfind('/');
  std::string_view last = slash == std::string_view::npos ? text : text.substr(slash + 1);
  return last.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix;
}

uint64_t mapped_node(const TreeBuilder& builder, std::optional<uint64_t> id) {
  if (!id) return 0;
  auto found = builder.nodes.find(*id);
  return found == builder.nodes.end() ? 0 : found->second;
}

template <class Sink>
bool apply(TreeBuilder& b, const WalkEvent& event, Sink&& serve_progress) {
  SpaceTree& tree = b.tree;
  switch (event.kind) {
    case WalkEventKind::RootEntered:
    case WalkEventKind::DirEntered: {
      uint64_t depth = 0;
      if (event.parent) {
        auto found = b.depths.find(*event.parent);
        if (found != b.depths.end()) depth = found->second + 1;
      }
      b.depths[event.id] = depth;
      const uint64_t parent = mapped_node(b, event.parent);
      if (has_temporary_name(event.path)) {
        tree.skipped = saturating_add(tree.skipped, 1);
        tree.nodes[parent].complete = false;
        b.nodes[event.id] = parent;
        return false;
      }
      const bool forced = event.kind == WalkEventKind::RootEntered;
      const uint64_t node = add_node(tree, event.path, parent, true, b.lookup, b.budget, forced);
      b.nodes[event.id] = node;
      if (depth == 2 && b.work_dirs != nullptr && node != parent) {
        b.work_dirs->push_back(WorkDir{node, std::filesystem::path(event.path)});
        return false;
      }
      return true;
    }
    case WalkEventKind::File: {
      const uint64_t parent = mapped_node(b, event.parent);
      if (has_temporary_name(event.path)) {
        tree.skipped = saturating_add(tree.skipped, 1);
        tree.nodes[parent].complete = false;
        return true;
      }
      const SpaceCategory own = classify_path(event.path);
      const uint64_t node = add_node(tree, event.path, parent, false, b.lookup, b.budget, false, own);
      tree.files += 1;
      tree.nodes[node].bytes = saturating_add(tree.nodes[node].bytes, event.size);
      const size_t category = static_cast<size_t>(own);
      tree.bytes[category] = saturating_add(tree.bytes[category], event.size);
      if (tree.files % 1024 == 0) serve_progress();
      return true;
    }
    case WalkEventKind::DirLeft:
      b.depths.erase(event.id);
      b.nodes.erase(event.id);
      return true;
    case WalkEventKind::Skipped: {
      tree.skipped = saturating_add(tree.skipped, 1);
      tree.nodes[mapped_node(b, event.parent)].complete = false;
      return true;
    }
  }
  return true;
}

}  // namespace

void mark_open_directories_incomplete(TreeBuilder& builder) {
  for (const auto& [id, node] : builder.nodes) builder.tree.nodes[node].complete = false;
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
    const uint64_t difference = builder.tree.files - worker->last_added;
    const uint64_t before = worker->counter->fetch_add(difference, std::memory_order_seq_cst);
    worker->last_added = builder.tree.files;
    if (worker->send_file_count) worker->send_file_count(before + difference);
  });
}

}  // namespace larkspan::space
