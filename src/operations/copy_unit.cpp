#include "operations/copy_unit.hpp"

#include <blake3.h>
#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "operations/backup.hpp"
#include "operations/commit.hpp"
#include "operations/file_jobs.hpp"
#include "operations/journal.hpp"
#include "operations/plan_basics.hpp"
#include "operations/snapshot.hpp"
#include "paths/paths.hpp"
#include "platform/dir_handle.hpp"
#include "platform/fileops_commit.hpp"
#include "platform/fileops_copy.hpp"

namespace larkspan::operations {
namespace {

namespace fs = std::filesystem;
using platform::DirHandle;
using records::Action;
using records::Entry;

Error cancelled() { return Error(std::string(kCancelledText)); }

// The permission bits a copy takes over from its source: owner, group and other, never set-id or
// sticky bits.
constexpr mode_t kPermissionBits = S_IRWXU | S_IRWXG | S_IRWXO;
constexpr mode_t kFileReadWriteBits = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

// The permission bits of a unit's source: of the item itself and of each folder below it, in entry
// order. The copy is given them once it is verified.
struct SourceBits {
  mode_t item = 0;
  std::vector<std::pair<fs::path, mode_t>> folders;
};

// The bits of a folder that holds the copy of an item (its backup folder and "content"): a folder
// item's own bits; for a file item, every class that may read the file may list and enter the folder.
mode_t holder_folder_bits(mode_t item, bool item_is_folder) {
  if (item_is_folder) return item;
  mode_t bits = item;
  if (bits & S_IRUSR) bits |= S_IXUSR;
  if (bits & S_IRGRP) bits |= S_IXGRP;
  if (bits & S_IROTH) bits |= S_IXOTH;
  return bits;
}

// Whether the entries describe a folder tree (else a single file).
bool is_tree(const std::vector<Entry>& entries) {
  return !entries.empty() && entries.front().relative.empty() && entries.front().directory;
}

// A relative path of the plan may only name things below its root: plain names, no "..", ".", root.
bool is_plain_relative(const fs::path& relative) {
  if (relative.empty()) return true;
  if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) return false;
  for (const fs::path& part : relative) {
    const std::string& name = part.native();
    if (name.empty() || name == "." || name == "..") return false;
  }
  return true;
}

// The refusal of a planned path that does not name a place below the unit's root.
Error unusable_relative(const fs::path& relative) {
  for (const fs::path& part : relative) {
    if (part.native() == "..") return Error("路径不能含有 ..：" + paths::display_text(relative));
  }
  return Error("无法解析路径：" + paths::display_text(relative));
}

// Directories below a root opened component by component without following links or leaving the
// root's file system; the last one opened is kept for the entries that follow in the same folder.
// Handles are shared: a file copied on another thread keeps its folders open while the walk moves on.
class TreeCursor {
 public:
  explicit TreeCursor(std::shared_ptr<const DirHandle> root) : root_(std::move(root)) {}

  Result<std::shared_ptr<const DirHandle>> dir(const fs::path& relative) {
    if (relative.empty()) return root_;
    if (cached_ && cached_path_ == relative) return cached_;
    Result<platform::FileStat> top = root_->stat_self();
    if (!top) return top.error();
    std::optional<DirHandle> current;
    for (const fs::path& part : relative) {
      const DirHandle& from = current ? *current : *root_;
      Result<DirHandle> next = from.open_dir(part.native());
      if (!next) return next.error();
      Result<platform::FileStat> stat = next->stat_self();
      if (!stat) return stat.error();
      if (stat->dev != top->dev) return Error("操作不允许包含链接或重解析点");
      current.emplace(std::move(next).value());
    }
    cached_ = std::make_shared<const DirHandle>(std::move(*current));
    cached_path_ = relative;
    return cached_;
  }

 private:
  std::shared_ptr<const DirHandle> root_;
  std::shared_ptr<const DirHandle> cached_;
  fs::path cached_path_;
};

struct Located {
  std::shared_ptr<const DirHandle> parent;
  std::string name;
};

// Where an entry lies: for the root entry the top item itself under its parent, otherwise below the
// root folder.
Result<Located> locate(TreeCursor& tree, const std::shared_ptr<const DirHandle>& top_parent,
                       const std::string& top_name, const fs::path& relative) {
  if (relative.empty()) return Located{top_parent, top_name};
  Result<std::shared_ptr<const DirHandle>> parent = tree.dir(relative.parent_path());
  if (!parent) return parent.error();
  return Located{std::move(*parent), relative.filename().native()};
}

// The run's progress, shared by the files copied at the same time.
struct SharedProgress {
  const CopyUnitStep& step;
  const std::string& text;
  std::mutex mutex;

  void add(uint64_t bytes) {
    std::lock_guard lock(mutex);
    *step.done += bytes;
    step.progress->update(*step.done, text);
  }
};

// Copies one file and gives the copy the source's permission bits, which it returns. Its hash, size
// and time are checked against the plan and it is flushed to disk before this returns.
Result<mode_t> copy_file(const CopyUnitStep& step, const Entry& entry, const Located& from, const Located& to,
                         SharedProgress& progress, char* buffer) {
  Result<platform::UniqueFd> source = from.parent->open_file(from.name);
  if (!source) return source.error();
  Result<struct stat> before = platform::stat_fd(source->get());
  if (!before) return before.error();
  const struct timespec t0 = before->st_mtim;
  Result<platform::UniqueFd> copy = platform::create_new_file(to.parent->fd(), to.name);
  if (!copy) return copy.error();
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  uint64_t copied = 0;
  for (;;) {
    if (step.cancel->load()) return cancelled();
    Result<std::size_t> n = platform::read_some(source->get(), buffer, kChunkBytes);
    if (!n) return n.error();
    if (*n == 0) break;
    if (Status ok = platform::write_all(copy->get(), std::string_view(buffer, *n)); !ok) return ok.error();
    blake3_hasher_update(&hasher, buffer, *n);
    copied += *n;
    progress.add(*n);
  }
  unsigned char digest[32];
  blake3_hasher_finalize(&hasher, digest, sizeof digest);
  Result<struct stat> after = platform::stat_fd(source->get());
  if (!after) return after.error();
  const bool same_time = after->st_mtim.tv_sec == t0.tv_sec && after->st_mtim.tv_nsec == t0.tv_nsec;
  if (copied != entry.size || !entry.hash || *entry.hash != hex_digest(digest) || !same_time) {
    return Error("复制期间源文件变化，未提交目标");
  }
  // The copied bits and time are set before the flush so that they reach the disk with the data.
  const mode_t bits = after->st_mode & kPermissionBits;
  if (Status ok = platform::set_permissions(copy->get(), bits); !ok) return ok.error();
  if (Status ok = platform::set_modified_time(copy->get(), t0); !ok) return ok.error();
  if (Status ok = platform::sync_file(copy->get()); !ok) return ok.error();
  if (Status ok = platform::close_written(*copy); !ok) return ok.error();
  return bits;
}

// A folder's bits for its copy. In a sticky folder that group or others may write, only an entry's
// owner may remove or rename it; the copy has no sticky bit, so it keeps no write access for them
// either, or anyone could delete the others' files in it.
Result<mode_t> permission_bits(const DirHandle& dir) {
  Result<struct stat> st = platform::stat_fd(dir.fd());
  if (!st) return st.error();
  mode_t bits = st->st_mode & kPermissionBits;
  if ((st->st_mode & S_ISVTX) != 0) bits &= ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
  return bits;
}

// Gives the folders below the payload root their source's bits, deepest first: every folder is
// still open to its owner while the folders below it are reached.
Status give_folders_their_bits(const std::shared_ptr<const DirHandle>& payload_root, const SourceBits& bits) {
  TreeCursor tree(payload_root);
  for (auto it = bits.folders.rbegin(); it != bits.folders.rend(); ++it) {
    Result<std::shared_ptr<const DirHandle>> dir = tree.dir(it->first);
    if (!dir) return dir.error();
    if (Status ok = platform::set_permissions((*dir)->fd(), it->second); !ok) return ok;
  }
  return {};
}

// Flushes the entries of every folder of the payload, so that the committed tree is whole on disk.
Status sync_folders(const std::vector<Entry>& entries, TreeCursor& payload_tree) {
  for (const Entry& entry : entries) {
    if (!entry.directory) continue;
    Result<std::shared_ptr<const DirHandle>> dir = payload_tree.dir(entry.relative);
    if (!dir) return dir.error();
    if (Status ok = platform::sync_directory((*dir)->fd()); !ok) return ok;
  }
  return {};
}

// Files copied at once: each is read, hashed, written and flushed on its own thread, so that one is
// read and hashed while another waits for the disk.
constexpr unsigned kFileThreads = 4;

// Copies the planned entries into the payload; returns the source's permission bits. Folders are
// made in entry order on this thread; the files are copied on a few threads at once, and every one
// of them is checked and flushed before this returns.
Result<SourceBits> copy_entries(const CopyUnitStep& step, const fs::path& resolved_source, const DirHandle& temp) {
  const std::vector<Entry>& entries = *step.entries;
  const std::string progress_text = std::string(action_word(step.report->plan.action)) + " · " +
                                    paths::display_text(step.source);
  Result<DirHandle> opened_parent = paths::open_dir_checked(resolved_source.parent_path());
  if (!opened_parent) return opened_parent.error();
  const auto source_parent = std::make_shared<const DirHandle>(std::move(opened_parent).value());
  // The staging folder outlives every job: they all end before this returns.
  const std::shared_ptr<const DirHandle> temp_dir(std::shared_ptr<const DirHandle>(), &temp);
  const std::string source_name = resolved_source.filename().native();
  const std::string payload_name = step.payload.filename().native();

  const bool tree = is_tree(entries);
  SourceBits bits;
  std::shared_ptr<const DirHandle> source_root;
  std::shared_ptr<const DirHandle> payload_root;
  if (tree) {
    if (Status ok = platform::make_new_directory(temp.fd(), payload_name); !ok) return ok.error();
    Result<DirHandle> s = source_parent->open_dir(source_name);
    if (!s) return s.error();
    source_root = std::make_shared<const DirHandle>(std::move(s).value());
    Result<mode_t> root_bits = permission_bits(*source_root);
    if (!root_bits) return root_bits.error();
    bits.item = *root_bits;
    Result<DirHandle> p = temp.open_dir(payload_name);
    if (!p) return p.error();
    payload_root = std::make_shared<const DirHandle>(std::move(p).value());
  }
  std::optional<TreeCursor> source_tree;
  std::optional<TreeCursor> payload_tree;
  if (tree) {
    source_tree.emplace(source_root);
    payload_tree.emplace(payload_root);
  }

  SharedProgress progress{step, progress_text, {}};
  // A single file keeps its bits here; written by its job, read after wait().
  mode_t single_file_bits = 0;
  // The error of this thread's own step, reported unless a file before it failed.
  std::optional<Error> walk_error;
  {
    FileJobs jobs(kFileThreads, kChunkBytes);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Entry& entry = entries[i];
      if (step.cancel->load()) {
        walk_error = cancelled();
        break;
      }
      if (!is_plain_relative(entry.relative) || (i > 0 && entry.relative.empty()) ||
          (i == 0 && !entry.relative.empty()) || (!tree && i > 0)) {
        walk_error = unusable_relative(entry.relative);
        break;
      }
      if (entry.directory) {
        if (entry.relative.empty()) continue;  // the payload folder itself
        Result<std::shared_ptr<const DirHandle>> parent = payload_tree->dir(entry.relative.parent_path());
        if (!parent) {
          walk_error = parent.error();
          break;
        }
        if (Status ok = platform::make_new_directory((*parent)->fd(), entry.relative.filename().native()); !ok) {
          walk_error = ok.error();
          break;
        }
        Result<std::shared_ptr<const DirHandle>> source_dir = source_tree->dir(entry.relative);
        if (!source_dir) {
          walk_error = source_dir.error();
          break;
        }
        Result<mode_t> folder_bits = permission_bits(**source_dir);
        if (!folder_bits) {
          walk_error = folder_bits.error();
          break;
        }
        bits.folders.emplace_back(entry.relative, *folder_bits);
        continue;
      }
      Located from{source_parent, source_name};
      Located to{temp_dir, payload_name};
      if (tree) {
        Result<Located> f = locate(*source_tree, source_parent, source_name, entry.relative);
        if (!f) {
          walk_error = f.error();
          break;
        }
        Result<Located> t = locate(*payload_tree, temp_dir, payload_name, entry.relative);
        if (!t) {
          walk_error = t.error();
          break;
        }
        from = std::move(*f);
        to = std::move(*t);
      }
      const bool single = !tree;
      const bool going = jobs.add([&step, &entry, &progress, &single_file_bits, single, from = std::move(from),
                                   to = std::move(to)](char* buffer) -> Status {
        Result<mode_t> file_bits = copy_file(step, entry, from, to, progress, buffer);
        if (!file_bits) return file_bits.error();
        if (single) single_file_bits = *file_bits;
        return {};
      });
      if (!going) break;
    }
    // A file that failed came before whatever stopped this loop.
    if (Status copied = jobs.wait(); !copied) return copied.error();
  }
  if (walk_error) return *walk_error;
  if (!tree) bits.item = single_file_bits;
  step.progress->flush();
  if (tree) {
    if (Status ok = sync_folders(entries, *payload_tree); !ok) return ok.error();
  }
  if (Status ok = platform::sync_directory(temp.fd()); !ok) return ok.error();
  return bits;
}

// Lays out the backup folder in the staging folder and moves it into place. The backup folder, its
// "content" folder and the manifest are readable by whoever may read the source, and no one else.
Status commit_backup(const CopyUnitStep& step, const fs::path& resolved_source, const DirHandle& temp,
                     const SourceBits& bits, const DirHandle* payload_root) {
  if (!resolved_source.has_filename()) return Error("源缺少名称");
  const std::string name = paths::display_text(resolved_source.filename());
  if (Status ok = platform::make_new_directory(temp.fd(), "content"); !ok) return ok;
  if (Status ok = commit_rename(step.payload, step.temp_dir / "content" / name); !ok) return ok;
  if (payload_root != nullptr) {
    if (Status ok = platform::set_permissions(payload_root->fd(), bits.item); !ok) return ok;
  }
  records::Backup manifest;
  manifest.format = 1;
  manifest.kind = step.kind;
  manifest.name = name;
  manifest.entries = *step.entries;
  manifest.source = step.source;
  {
    Result<platform::UniqueFd> file = platform::create_new_file(temp.fd(), kManifestName);
    if (!file) return file.error();
    if (Status ok = write_backup_manifest(file->get(), manifest); !ok) return ok;
    if (Status ok = platform::set_permissions(file->get(), bits.item & kFileReadWriteBits); !ok) return ok;
    if (Status ok = platform::sync_file(file->get()); !ok) return ok;
    if (Status ok = platform::close_written(*file); !ok) return ok;
  }
  const mode_t holder_bits = holder_folder_bits(bits.item, payload_root != nullptr);
  Result<DirHandle> content = temp.open_dir("content");
  if (!content) return content.error();
  if (Status ok = platform::set_permissions(content->fd(), holder_bits); !ok) return ok;
  if (Status ok = platform::sync_directory(temp.fd()); !ok) return ok;
  if (Status ok = platform::set_permissions(temp.fd(), holder_bits); !ok) return ok;
  return commit_rename(step.temp_dir, step.destination);
}

Result<Notes> recycle_moved_source(const CopyUnitStep& step) {
  records::Report& report = *step.report;
  report.outcomes.push_back(
      records::Outcome{step.source, step.destination, false, "目标副本已校验提交；正在将原件移入回收站"});
  if (Status ok = write_report(*step.context, report); !ok) return ok.error();
  if (step.cancel->load()) return cancelled();
  Result<std::vector<Entry>> again = snapshot_tree(step.source, *step.cancel, snapshot_options_for(step.kind));
  if (!again) return again.error();
  if (again->size() != step.entries->size() || !entries_equal(*again, *step.entries)) {
    return Error("原件变化；保留源与已提交目标，请检查两份数据");
  }
  // The world locks stay held through the recycle (a locked folder can be moved here).
  Result<Recycled> recycled = step.services->move_to_recycle_bin(step.source, *step.cancel);
  if (!recycled) return Error("目标已保留；原件无法移入回收站，未永久删除，请检查两份数据", recycled.error());
  if (step.recycled_to != nullptr) *step.recycled_to = recycled->trash_path;
  report.outcomes.pop_back();
  return std::move(recycled->notes);
}

}  // namespace

Result<Notes> copy_unit(const CopyUnitStep& step) {
  Result<fs::path> source = paths::guard_no_links(step.source);
  if (!source) return source.error();
  if (!source->has_relative_path()) return Error("源缺少名称");
  Result<DirHandle> temp = paths::open_dir_checked(step.temp_dir);
  if (!temp) return temp.error();
  if (step.payload != step.temp_dir / step.payload.filename()) {
    return Error("无法解析路径：" + paths::display_text(step.payload));
  }

  Result<SourceBits> bits = copy_entries(step, *source, *temp);
  if (!bits) return bits.error();

  const SnapshotOptions options = snapshot_options_for(step.kind);
  Result<std::vector<Entry>> copy = snapshot_tree(step.payload, *step.cancel, options);
  if (!copy) return copy.error();
  if (!entries_match(*copy, *step.entries)) return Error("目标副本校验失败，原件保留");
  Result<std::vector<Entry>> original = snapshot_tree(step.source, *step.cancel, options);
  if (!original) return original.error();
  if (original->size() != step.entries->size() || !entries_equal(*original, *step.entries)) {
    return Error("源在复制期间发生变化，原件保留");
  }
  if (step.cancel->load()) return cancelled();

  // The verified copy takes over the source's permission bits before it is committed. Its root folder
  // keeps its owner's write bit until it has moved (moving a folder to another parent needs it).
  std::optional<DirHandle> payload_root;
  if (is_tree(*step.entries)) {
    Result<DirHandle> root = temp->open_dir(step.payload.filename().native());
    if (!root) return root.error();
    payload_root.emplace(std::move(root).value());
    // Borrowed for the call only.
    const std::shared_ptr<const DirHandle> borrowed(std::shared_ptr<const DirHandle>(), &*payload_root);
    if (Status ok = give_folders_their_bits(borrowed, *bits); !ok) return ok.error();
    if (Status ok = platform::set_permissions(payload_root->fd(), bits->item | S_IWUSR); !ok) return ok.error();
  }

  const Action action = step.report->plan.action;
  Notes notes;
  if (action == Action::Backup) {
    if (Status ok = commit_backup(step, *source, *temp, *bits, payload_root ? &*payload_root : nullptr); !ok) {
      return ok.error();
    }
  } else {
    if (Status ok = commit_rename(step.payload, step.destination); !ok) return ok.error();
    if (payload_root && (bits->item & S_IWUSR) == 0) {
      if (Status ok = platform::set_permissions(payload_root->fd(), bits->item); !ok) notes.push_back(ok.error());
    }
  }
  if (action == Action::Move) {
    Result<Notes> recycled = recycle_moved_source(step);
    if (!recycled) return recycled.error();
    notes.insert(notes.end(), recycled->begin(), recycled->end());
  }
  return notes;
}

}  // namespace larkspan::operations
