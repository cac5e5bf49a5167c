/*
 * Handles the two ends of a staged result's life: moving it to its final name and deleting a
 * staging folder. Both functions send their paths through paths::guard_no_links before acting and
 * report failure in the returned Status. The deletion then works from an open parent handle, and
 * survey_for_links must succeed before remove_tree runs.
 */
#include "operations/commit.hpp"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "operations/names.hpp"
#include "operations/path_parts.hpp"
#include "paths/paths.hpp"
#include "platform/fileops_commit.hpp"
#include "platform/fileops_copy.hpp"

namespace larkspan::operations {
namespace {

namespace fs = std::filesystem;

Error target_appeared(const fs::path& target) {
  return Error("目标在确认后出现，未覆盖：" + paths::display_text(target));
}

// Fails when a link, a special file's link or another file system lies anywhere below `dir`.
Status survey_for_links(platform::DirHandle dir) {
  const Error link_found("临时目录出现链接，保留供检查");
  Result<platform::FileStat> top = dir.stat_self();
  if (!top) return top.error();
  // An explicit stack replaces recursion, so nesting depth does not consume call stack; each
  // waiting subfolder holds an open handle until it is popped.
  std::vector<platform::DirHandle> stack;
  stack.push_back(std::move(dir));
  while (!stack.empty()) {
    platform::DirHandle current = std::move(stack.back());
    stack.pop_back();
    Result<std::vector<platform::DirEntry>> children = current.list();
    if (!children) return children.error();
    for (const platform::DirEntry& child : *children) {
      if (child.stat.type == platform::EntryType::Symlink) return link_found;
      if (child.stat.type != platform::EntryType::Directory) continue;
      if (child.stat.dev != top->dev) return link_found;
      Result<platform::DirHandle> sub = current.open_dir(child.name);
      if (!sub) return sub.error();
      stack.push_back(std::move(sub).value());
    }
  }
  return {};
}

}  // namespace

Status commit_rename(const fs::path& source, const fs::path& target) {
  if (Result<fs::path> guarded = paths::guard_no_links(source); !guarded) return guarded.error();
  std::optional<fs::path> parent = parent_of(target);
  if (!parent) return Error("目标无父目录");
  if (Result<fs::path> guarded = paths::guard_no_links(*parent); !guarded) return guarded.error();
  struct stat st {};
  // lstat does not follow a final link, so even a dangling link counts as an occupied target. This
  // is only an early answer: the rename below still detects a target that appears after it.
  if (::lstat(target.c_str(), &st) == 0) return target_appeared(target);
  Result<bool> renamed = platform::rename_no_replace(source, target);
  if (!renamed) return renamed.error();
  if (!*renamed) return target_appeared(target);
  return {};
}

Status remove_temp_dir(const fs::path& path) {
  Result<fs::path> resolved = paths::guard_no_links(path);
  if (!resolved) return resolved.error();
  const std::string name = paths::display_text(resolved->filename());
  if (!resolved->has_relative_path() || !name.starts_with(kTempPrefix) || !name.ends_with(".partial")) {
    return Error("拒绝清理非本程序临时目录");
  }
  // The survey and the removal both reach the folder by its name under this one parent handle, so
  // the parent path is not resolved again between them.
  Result<platform::DirHandle> parent = paths::open_dir_checked(resolved->parent_path());
  if (!parent) return parent.error();
  Result<platform::DirHandle> self = parent->open_dir(resolved->filename().native());
  if (!self) return self.error();
  if (Status ok = survey_for_links(std::move(self).value()); !ok) return ok;
  return platform::remove_tree(*parent, resolved->filename().native());
}

}  // namespace larkspan::operations
