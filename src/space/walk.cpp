#include "space/walk.hpp"

#include <vector>

#include "paths/paths.hpp"
#include "platform/dir_handle.hpp"

namespace larkspan::space {

namespace {

struct Frame {
  platform::DirHandle dir;
  std::vector<platform::DirEntry> entries;
  size_t next = 0;
  std::string path;
  uint64_t id = 0;
};

bool cancelled(const std::atomic<bool>& cancel) { return cancel.load(std::memory_order_relaxed); }

// `directory` joined with one name, into `out` (whose buffer is reused).
void join_into(std::string& out, std::string_view directory, std::string_view name) {
  out.assign(directory);
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
}

}  // namespace

WalkResult walk_root(const std::filesystem::path& root, const std::atomic<bool>& cancel, const WalkApply& apply) {
  WalkResult result;
  Result<std::filesystem::path> guarded = paths::guard_no_links(root);
  if (!guarded) {
    result.outcome = WalkOutcome::Failed;
    result.error = guarded.error();
    return result;
  }
  // The descriptors of the walk pin each directory it lists; the link guard above already refused
  // any link among the root's ancestors, and every name below is opened relative to its parent.
  Result<platform::DirHandle> root_dir = paths::open_dir_checked(*guarded);
  if (!root_dir) {
    result.outcome = WalkOutcome::Failed;
    result.error = root_dir.error();
    return result;
  }
  if (cancelled(cancel)) {
    result.outcome = WalkOutcome::Cancelled;
    return result;
  }
  // The walk stays on the root's file system: a folder on another device is a mount point, passed
  // over like a link.
  Result<platform::FileStat> root_stat = root_dir->stat_self();
  if (!root_stat) {
    result.outcome = WalkOutcome::Failed;
    result.error = root_stat.error();
    return result;
  }
  const uint64_t root_dev = root_stat->dev;

  WalkEvent event;
  event.kind = WalkEventKind::RootEntered;
  event.path = guarded->native();
  event.id = 0;
  result.root_entered = true;
  const bool descend = apply(event);
  auto emit_left = [&](uint64_t id) {
    event.kind = WalkEventKind::DirLeft;
    event.parent.reset();
    event.path = {};
    event.id = id;
    apply(event);
  };
  auto emit_skipped = [&](uint64_t parent) {
    event.kind = WalkEventKind::Skipped;
    event.parent = parent;
    event.path = {};
    apply(event);
  };
  if (!descend) {
    emit_left(0);
    return result;
  }
  Result<std::vector<platform::DirEntry>> root_entries = root_dir->list();
  if (!root_entries) {
    emit_skipped(0);
    emit_left(0);
    return result;
  }

  std::vector<Frame> stack;
  stack.reserve(16);
  stack.push_back(Frame{std::move(*root_dir), std::move(*root_entries), 0, guarded->native(), 0});
  uint64_t next_id = 1;
  std::string text;  // reused to build each file's path

  while (!stack.empty()) {
    if (cancelled(cancel)) {
      result.outcome = WalkOutcome::Cancelled;
      return result;  // the frames close their descriptors; no DirLeft for what is still open
    }
    Frame& top = stack.back();
    if (top.next >= top.entries.size()) {
      emit_left(top.id);
      stack.pop_back();
      continue;
    }
    const platform::DirEntry& entry = top.entries[top.next++];
    const uint64_t parent = top.id;
    if (entry.stat.type == platform::EntryType::Symlink ||
        (entry.stat.type == platform::EntryType::Directory && entry.stat.dev != root_dev)) {
      emit_skipped(parent);
      continue;
    }
    if (entry.stat.type == platform::EntryType::Directory) {
      if (stack.size() > kMaxWalkDepth - 1) {
        emit_skipped(parent);
        continue;
      }
      Result<platform::DirHandle> child = top.dir.open_dir(entry.name);
      if (!child) {
        emit_skipped(parent);
        continue;
      }
      const uint64_t id = next_id++;
      std::string child_path;
      join_into(child_path, top.path, entry.name);
      event.kind = WalkEventKind::DirEntered;
      event.parent = parent;
      event.path = child_path;
      event.id = id;
      if (!apply(event)) {
        emit_left(id);
        continue;
      }
      Result<std::vector<platform::DirEntry>> entries = child->list();
      if (!entries) {
        emit_skipped(id);
        emit_left(id);
        continue;
      }
      // `top` may dangle after this push.
      stack.push_back(Frame{std::move(*child), std::move(*entries), 0, std::move(child_path), id});
      continue;
    }
    join_into(text, top.path, entry.name);
    event.kind = WalkEventKind::File;
    event.parent = parent;
    event.path = text;
    event.size = entry.stat.size;
    apply(event);
  }
  return result;
}

}  // namespace larkspan::space
