/*
 * Turns a file tree into a sorted list of entries and compares such lists. One walk goes through
 * the tree with an explicit stack of names and open parent folders, while jobs hash the files it
 * finds with BLAKE3 and fill slots in a shared deque. After all jobs have ended, the entries are
 * sorted by compare key, so that two snapshots of an unchanged tree line up index by index.
 */
#include "operations/snapshot.hpp"

#include <blake3.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

#include "operations/file_jobs.hpp"
#include "operations/plan_basics.hpp"
#include "paths/paths.hpp"
#include "platform/dir_handle.hpp"
#include "platform/file_time.hpp"
#include "platform/fileops_copy.hpp"

namespace larkspan::operations {
namespace {

namespace fs = std::filesystem;
using platform::DirHandle;
using platform::EntryType;
using records::Entry;

// One name still to visit, looked up through its open parent folder and not by full path. The
// shared handle keeps that folder open until its last child and hash job are done. An empty
// relative path marks the root.
struct Work {
  std::shared_ptr<const DirHandle> parent;
  std::string name;
  fs::path relative;
};

// Files hashed at once besides the walk.
constexpr unsigned kHashThreads = 3;

Error cancelled() { return Error(std::string(kCancelledText)); }
Error too_many() { return Error("单项超过 100000 个文件/目录，请分开操作"); }

// Compares down to the nanosecond, which catches a change that a time in milliseconds would hide.
bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Hashes one file and proves it held still: it is examined when opened, after reading and once
// more by name, and each look must agree with the walk's earlier one in before.
Result<Entry> hash_file(const DirHandle& parent, const std::string& name, const fs::path& relative,
                        const platform::FileStat& before, const std::atomic<bool>& cancel, char* buffer) {
  const fs::path shown = parent.path() / name;
  Result<platform::UniqueFd> file = parent.open_file(name);
  if (!file) return file.error();
  Result<struct stat> first = platform::stat_fd(file->get());
  if (!first) return first.error();
  // The name may have been given to another file since the walk saw it; device and inode show
  // whether the opened file is the same one.
  if (first->st_dev != before.dev || first->st_ino != before.ino) {
    return Error("读取期间文件发生变化：" + paths::display_text(shown));
  }
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  uint64_t read = 0;
  for (;;) {
    // Asked before each chunk, so that a large file does not delay a cancellation.
    if (cancel.load()) return cancelled();
    Result<std::size_t> n = platform::read_some(file->get(), buffer, kChunkBytes);
    if (!n) return n.error();
    if (*n == 0) break;
    blake3_hasher_update(&hasher, buffer, *n);
    read += *n;
  }
  Result<struct stat> second = platform::stat_fd(file->get());
  if (!second) return second.error();
  const uint64_t size1 = static_cast<uint64_t>(first->st_size);
  // A file of 100 bytes that grows to 120 during the read gives read = 120 against size1 = 100 and
  // fails. An overwrite of equal length shows in the modification time.
  if (read != size1 || static_cast<uint64_t>(second->st_size) != size1 || !same_time(first->st_mtim, second->st_mtim)) {
    return Error("文件变化，取消操作：" + paths::display_text(shown));
  }
  file->reset();
  if (before.size != size1) return Error("读取期间文件发生变化：" + paths::display_text(shown));
  std::optional<int64_t> time3;
  // If this look fails, time3 stays empty and cannot match a time the walk recorded.
  if (Result<platform::FileStat> again = parent.stat(name); again) time3 = again->mtime_ms;
  if (before.mtime_ms != time3) return Error("读取期间文件发生变化：" + paths::display_text(shown));
  unsigned char digest[32];
  blake3_hasher_finalize(&hasher, digest, sizeof digest);
  return Entry{relative, false, before.size, time3, hex_digest(digest)};
}

// Compares the parts byte for byte: "a//b" equals "a/b", but "A/b" does not.
bool same_relative(const fs::path& a, const fs::path& b) {
  auto ia = a.begin();
  auto ib = b.begin();
  for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
    if (ia->native() != ib->native()) return false;
  }
  return ia == a.end() && ib == b.end();
}

}  // namespace

std::string hex_digest(const unsigned char (&digest)[32]) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(64, '0');
  for (int i = 0; i < 32; ++i) {
    // The high half of the byte comes first: 0x3A becomes "3a".
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 0xF];
  }
  return text;
}

// The root may also be a single file, which gives one entry with an empty relative path. An error
// or cancellation returns no partial list.
Result<std::vector<Entry>> snapshot_tree(const fs::path& root, const std::atomic<bool>& cancel, SnapshotOptions options) {
  Result<fs::path> resolved = paths::guard_no_links(root);
  if (!resolved) return resolved.error();
  // The file system root has no name to look up in a parent folder, so it is refused.
  if (!resolved->has_relative_path()) return Error("操作不允许包含链接或重解析点");
  Result<DirHandle> top = paths::open_dir_checked(resolved->parent_path());
  if (!top) return top.error();

  std::vector<Work> stack;
  // The root starts as a child of its parent folder and so passes the same type and identity
  // checks as everything below it.
  stack.push_back(Work{std::make_shared<const DirHandle>(std::move(top).value()), resolved->filename().native(), {}});
  // A deque: the files being hashed on other threads write into entries that stay where they are.
  std::deque<Entry> entries;
  // Files are hashed a few at a time while the walk goes on; each job checks its own file as the
  // walk would, and the walk's own error counts only when no file before it failed.
  std::optional<Error> walk_error;
  {
    // The jobs write into entries, so they have to be waited for before the walk's error is
    // returned or the entries are sorted.
    FileJobs jobs(kHashThreads, kChunkBytes);
    walk_error = [&]() -> std::optional<Error> {
      while (!stack.empty()) {
        Work item = std::move(stack.back());
        stack.pop_back();
        if (cancel.load()) return cancelled();
        const fs::path shown = item.parent->path() / item.name;
        Result<platform::FileStat> stat = item.parent->stat(item.name);
        if (!stat) return stat.error();
        if (stat->type == EntryType::Symlink)
          return Error("默认不跟随符号链接或重解析点：" + paths::display_text(shown));
        // A pipe, socket or device is neither copied nor hashed (reading a pipe could block forever).
        if (stat->type == EntryType::Other) {
          return Error("路径不可访问：" + paths::display_text(shown), Error("不是普通文件或目录"));
        }
        if (stat->type == EntryType::File) {
          Entry& slot = entries.emplace_back();
          if (entries.size() > kMaxSnapshotEntries) return too_many();
          // The job owns its work item, and with it the parent handle, because the walk moves on
          // before the file is read.
          const bool going = jobs.add([&slot, &cancel, item = std::move(item), before = *stat](char* buffer) -> Status {
            Result<Entry> entry = hash_file(*item.parent, item.name, item.relative, before, cancel, buffer);
            if (!entry) return entry.error();
            slot = std::move(entry).value();
            return {};
          });
          if (!going) return std::nullopt;  // the failed file's error is reported
          continue;
        }
        // A folder: it must lie on the file system of its parent (a mount point counts as a link).
        Result<platform::FileStat> parent_stat = item.parent->stat_self();
        if (!parent_stat) return parent_stat.error();
        // The root itself is exempt: a chosen folder may be a mount point, but none may lie below
        // it.
        if (parent_stat->dev != stat->dev && !item.relative.empty()) return Error("操作不允许包含链接或重解析点");
        Result<DirHandle> dir = item.parent->open_dir(item.name);
        if (!dir) return dir.error();
        Result<platform::FileStat> opened = dir->stat_self();
        if (!opened) return opened.error();
        // Detects a folder that was replaced between the look at its name and its opening.
        if (opened->dev != stat->dev || opened->ino != stat->ino) {
          return Error("目录不可访问或已经变为链接：" + paths::display_text(shown));
        }
        // Folders carry no time or hash, so a changed folder time alone does not make two
        // snapshots differ.
        entries.push_back(Entry{item.relative, true, 0, std::nullopt, std::nullopt});
        Result<std::vector<platform::DirEntry>> children = dir->list();
        if (!children) return children.error();
        auto self = std::make_shared<const DirHandle>(std::move(dir).value());
        const bool at_world_root = options.world_root && item.relative.empty();
        for (platform::DirEntry& child : *children) {
          if (cancel.load()) return cancelled();
          // Only the lock file directly in the world's root is left out; one deeper down is
          // recorded. Snapshots to be compared need the same option, or their lengths differ.
          if (at_world_root && child.name == "session.lock" && child.stat.type == EntryType::File) continue;
          fs::path relative = item.relative.empty() ? fs::path(child.name) : item.relative / child.name;
          stack.push_back(Work{self, std::move(child.name), std::move(relative)});
          // Waiting items count too, since each would become an entry; a huge folder is refused
          // while it is being queued, before its files are hashed.
          if (stack.size() + entries.size() > kMaxSnapshotEntries) return too_many();
        }
        if (entries.size() > kMaxSnapshotEntries) return too_many();
      }
      return std::nullopt;
    }();
    if (Status hashed = jobs.wait(); !hashed) return hashed.error();
  }
  if (walk_error) return *walk_error;

  // Each key is computed once and paired with its entry's index. The walk order depends on how
  // folders list their children, so the sort is what makes snapshots comparable; equal keys keep
  // their walk order.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) keys.emplace_back(paths::compare_key(entries[i].relative), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Entry> sorted;
  sorted.reserve(entries.size());
  for (const auto& key : keys) sorted.push_back(std::move(entries[key.second]));
  return sorted;
}

// Leaves out modification times, so equal content written at another time still matches. Both
// lists must be in snapshot order, as entries are paired by index.
bool entries_match(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_relative(a[i].relative, b[i].relative) || a[i].directory != b[i].directory || a[i].size != b[i].size ||
        a[i].hash != b[i].hash) {
      return false;
    }
  }
  return true;
}

// The stricter test, which also compares times; run_plan uses it to detect a source touched since
// the preview.
bool entries_equal(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_relative(a[i].relative, b[i].relative) || a[i].directory != b[i].directory || a[i].size != b[i].size ||
        a[i].modified_ms != b[i].modified_ms || a[i].hash != b[i].hash) {
      return false;
    }
  }
  return true;
}

}  // namespace larkspan::operations
