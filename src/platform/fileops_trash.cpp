#include "platform/fileops_trash.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fileops_commit.hpp"
#include "platform/fileops_copy.hpp"
#include "platform/fileops_fault.hpp"
#include "platform/fileops_mounts.hpp"
#include "platform/fileops_publish.hpp"
#include "platform/os_error.hpp"
#include "platform/path_text.hpp"

namespace larkspan::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kInfoSuffix = ".trashinfo";
constexpr size_t kNameMax = 255;
constexpr int kMaxNameAttempts = 1000;

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

// The path with its links resolved; on failure the errno value.
std::optional<fs::path> real_path(const fs::path& path, int& error) {
  std::unique_ptr<char, FreeDeleter> resolved(::realpath(path.c_str(), nullptr));
  if (!resolved) {
    error = errno;
    return std::nullopt;
  }
  return fs::path(resolved.get());
}

// Creates the missing folders of an absolute path (mode 0700, as for any data folder of the user).
Status make_folders(const fs::path& path) {
  fs::path built;
  for (const fs::path& part : path) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return last_os_error();
  }
  return {};
}

Status make_folder_in(const DirHandle& dir, const char* name) {
  if (::mkdirat(dir.fd(), name, 0700) != 0 && errno != EEXIST) return last_os_error();
  return {};
}

Status sync_dir(const DirHandle& dir) { return sync_directory(dir.fd()); }

// A per-user trash folder (already open, not a link) becomes a trash: it must belong to the user and
// lie on the item's device; its files and info folders are made when missing (when `create`).
Result<TrashDir> open_trash(DirHandle own, dev_t dev, uid_t uid, std::optional<fs::path> top, bool create = true) {
  struct stat st {};
  if (::fstat(own.fd(), &st) != 0) return last_os_error();
  if (st.st_uid != uid) return os_error(EPERM);
  if (st.st_dev != dev) return os_error(EXDEV);
  if (create) {
    if (Status ok = make_folder_in(own, "files"); !ok) return ok.error();
    if (Status ok = make_folder_in(own, "info"); !ok) return ok.error();
  }
  Result<DirHandle> files = own.open_dir("files");
  if (!files) return files.error();
  Result<DirHandle> info = own.open_dir("info");
  if (!info) return info.error();
  Result<FileStat> files_stat = files->stat_self();
  if (!files_stat) return files_stat.error();
  if (files_stat->dev != dev) return os_error(EXDEV);
  fs::path root = own.path();
  return TrashDir{std::move(root), std::move(own), std::move(files).value(), std::move(info).value(), std::move(top)};
}

Result<std::optional<TrashDir>> home_trash(dev_t dev, const TrashPlaces& places) {
  if (!places.data_home || !places.data_home->is_absolute()) return std::optional<TrashDir>();
  int error = 0;
  std::optional<fs::path> home = real_path(*places.data_home, error);
  if (!home && error == ENOENT) {
    if (Status ok = make_folders(*places.data_home); !ok) return ok.error();
    home = real_path(*places.data_home, error);
  }
  if (!home) return os_error(error);
  Result<DirHandle> dir = DirHandle::open(*home);
  if (!dir) return dir.error();
  Result<FileStat> own = dir->stat_self();
  if (!own) return own.error();
  if (own->dev != dev) return std::optional<TrashDir>();
  if (Status ok = make_folder_in(*dir, "Trash"); !ok) return ok.error();
  Result<DirHandle> trash = dir->open_dir("Trash");
  if (!trash) return trash.error();
  Result<TrashDir> opened = open_trash(std::move(trash).value(), dev, places.uid, std::nullopt);
  if (!opened) return opened.error();
  return std::optional<TrashDir>(std::move(opened).value());
}

// <top>/.Trash/<uid>, used only when .Trash is a real folder with the sticky bit.
Result<std::optional<TrashDir>> shared_top_trash(const DirHandle& top_dir, const fs::path& top, dev_t dev, uid_t uid) {
  struct stat st {};
  if (::fstatat(top_dir.fd(), ".Trash", &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::optional<TrashDir>();
    return last_os_error();
  }
  if (!S_ISDIR(st.st_mode) || (st.st_mode & S_ISVTX) == 0) return std::optional<TrashDir>();
  Result<DirHandle> shared = top_dir.open_dir(".Trash");
  if (!shared) return shared.error();
  const std::string own_name = std::to_string(uid);
  if (Status ok = make_folder_in(*shared, own_name.c_str()); !ok) return ok.error();
  Result<DirHandle> own = shared->open_dir(own_name);
  if (!own) return own.error();
  Result<TrashDir> opened = open_trash(std::move(own).value(), dev, uid, top);
  if (!opened) return opened.error();
  return std::optional<TrashDir>(std::move(opened).value());
}

// <top>/.Trash-<uid>.
Result<TrashDir> own_top_trash(const DirHandle& top_dir, const fs::path& top, dev_t dev, uid_t uid) {
  const std::string own_name = ".Trash-" + std::to_string(uid);
  if (Status ok = make_folder_in(top_dir, own_name.c_str()); !ok) return ok.error();
  Result<DirHandle> own = top_dir.open_dir(own_name);
  if (!own) return own.error();
  return open_trash(std::move(own).value(), dev, uid, top);
}

std::string local_time_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return std::string(text, n);
}

// The Path= value: absolute for the home trash, relative to the top directory otherwise.
std::string info_path_value(const TrashDir& trash, const fs::path& item) {
  const std::string& full = item.native();
  if (trash.top) {
    const std::string& top = trash.top->native();
    if (top == "/") return percent_encode_path(full.substr(1));
    if (full.size() > top.size() + 1 && full.compare(0, top.size(), top) == 0 && full[top.size()] == '/') {
      return percent_encode_path(full.substr(top.size() + 1));
    }
  }
  return percent_encode_path(full);
}

// The name for attempt k: the item's own name, then "<name>.2", "<name>.3" ..., shortened (never in
// the middle of a UTF-8 sequence) so that the information file's name fits.
std::string candidate_name(const std::string& name, int attempt) {
  const std::string suffix = attempt == 0 ? std::string() : "." + std::to_string(attempt + 1);
  const size_t room = kNameMax - kInfoSuffix.size() - suffix.size();
  std::string base = name;
  if (base.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }
  return base + suffix;
}

// The information file while it is written and until its item is in the trash: a temporary file of
// ours in the trash folder itself (beside files/ and info/, so no other trash client ever sees it in
// info/), locked as long as this object lives so that a tidy-up by another run leaves it alone. Its
// final name in info/ is a second link to it, so the temporary name proves the final one ours until
// the item has arrived; a kill in between leaves both names for tidy_trash.
class InfoDraft {
 public:
  // Creates the draft with `text`, flushed to disk.
  static Result<InfoDraft> write(const TrashDir& trash, const std::string& text) {
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::string name = random_temp_name();
      UniqueFd fd(::openat(trash.dir.fd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (!fd.valid()) {
        if (errno == EEXIST) continue;
        return last_os_error();
      }
      InfoDraft draft(trash.dir.fd(), trash.info.fd(), std::move(fd), std::move(name));
      if (::flock(draft.file_.get(), LOCK_EX | LOCK_NB) != 0) return last_os_error();
      if (Status ok = write_all(draft.file_.get(), text); !ok) return ok.error();
      if (Status ok = sync_file(draft.file_.get()); !ok) return ok.error();
      return draft;
    }
    return os_error(EEXIST);
  }

  InfoDraft(InfoDraft&& other) noexcept
      : dir_fd_(other.dir_fd_),
        info_fd_(other.info_fd_),
        file_(std::move(other.file_)),
        name_(std::move(other.name_)),
        holds_name_(std::exchange(other.holds_name_, false)),
        linked_(other.linked_) {}
  InfoDraft& operator=(InfoDraft&&) = delete;
  ~InfoDraft() { discard(); }

  // Gives the file the name `info_name` in info/ too, never replacing anything; false when the name
  // is taken. Where the file system has no hard links the draft is moved there instead (it then
  // proves nothing).
  Result<bool> publish(const std::string& info_name) {
    linked_ = ::linkat(dir_fd_, name_.c_str(), info_fd_, info_name.c_str(), 0) == 0;
    if (linked_) return true;
    if (errno == EEXIST) return false;
    if (errno != EPERM && errno != EOPNOTSUPP) return last_os_error();
    Result<bool> moved = rename_entry_no_replace(dir_fd_, name_, info_fd_, info_name);
    if (!moved || !*moved) return moved;
    holds_name_ = false;
    return true;
  }

  // Takes the name given by publish() back; the draft is then as before.
  Status withdraw(const std::string& info_name) {
    if (linked_) {
      if (::unlinkat(info_fd_, info_name.c_str(), 0) != 0) return last_os_error();
    } else {
      Result<bool> moved = rename_entry_no_replace(info_fd_, info_name, dir_fd_, name_);
      if (!moved) return moved.error();
      if (!*moved) return os_error(EEXIST);
      holds_name_ = true;
    }
    return {};
  }

  // Removes the temporary name (the item is in place, or the draft is given up).
  void discard() {
    if (holds_name_) ::unlinkat(dir_fd_, name_.c_str(), 0);
    holds_name_ = false;
  }

 private:
  InfoDraft(int dir_fd, int info_fd, UniqueFd file, std::string name)
      : dir_fd_(dir_fd), info_fd_(info_fd), file_(std::move(file)), name_(std::move(name)), holds_name_(true) {}

  int dir_fd_;   // the trash folder, owned by the TrashDir
  int info_fd_;  // its info folder, likewise
  UniqueFd file_;
  std::string name_;
  bool holds_name_ = false;
  bool linked_ = false;
};

// Takes back an information file whose item did not go in; `primary` is why.
Error withdraw_info(InfoDraft& draft, const DirHandle& info, const std::string& info_name, Error primary) {
  if (Status ok = draft.withdraw(info_name); !ok) return Error(primary.chain(), ok.error());
  if (Status ok = sync_dir(info); !ok) return Error(primary.chain(), ok.error());
  return primary;
}

// Removes, of the entries `listed` of folder `drafts_fd`, each of our temporary information files
// that no live run holds, and the information file that is a second name of it when that item never
// reached files/. True when anything was removed.
bool tidy_drafts(const TrashDir& trash, int drafts_fd, const std::vector<DirEntry>& listed,
                 const std::vector<DirEntry>& infos) {
  bool removed = false;
  for (const DirEntry& draft : listed) {
    if (!draft.name.starts_with(kTempPrefix) || draft.stat.type != EntryType::File) continue;
    UniqueFd fd(::openat(drafts_fd, draft.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat own {};
    if (!fd.valid() || ::fstat(fd.get(), &own) != 0 || !S_ISREG(own.st_mode) || own.st_uid != ::geteuid()) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    for (const DirEntry& info : infos) {
      if (info.name == draft.name || !info.name.ends_with(kInfoSuffix)) continue;
      if (info.stat.dev != static_cast<uint64_t>(own.st_dev) || info.stat.ino != static_cast<uint64_t>(own.st_ino)) {
        continue;
      }
      const std::string item = info.name.substr(0, info.name.size() - kInfoSuffix.size());
      struct stat st {};
      if (::fstatat(trash.files.fd(), item.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        ::unlinkat(trash.info.fd(), info.name.c_str(), 0);
        removed = true;
      }
    }
    ::unlinkat(drafts_fd, draft.name.c_str(), 0);
    removed = true;
  }
  return removed;
}

// The user's trash in folder `name` of `parent` when it exists as a trash already (a folder of the
// user's, not a link, with files/ and info/); nothing is created.
std::optional<TrashDir> existing_trash_in(const DirHandle& parent, const std::string& name, uid_t uid,
                                          std::optional<fs::path> top) {
  Result<DirHandle> own = parent.open_dir(name);
  if (!own) return std::nullopt;
  Result<FileStat> st = own->stat_self();
  if (!st) return std::nullopt;
  Result<TrashDir> trash = open_trash(std::move(own).value(), static_cast<dev_t>(st->dev), uid, std::move(top), false);
  if (!trash) return std::nullopt;
  return std::move(trash).value();
}

}  // namespace

TrashPlaces trash_places_from_environment() {
  TrashPlaces places;
  places.uid = ::getuid();
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') {
    places.data_home = fs::path(data);
  } else {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') places.data_home = fs::path(home) / ".local" / "share";
  }
  return places;
}

TrashSearch find_trash(const fs::path& item, dev_t dev, const TrashPlaces& places) {
  TrashSearch search;
  Result<std::optional<TrashDir>> home = home_trash(dev, places);
  if (!home) {
    search.problem = home.error();
  } else if (*home) {
    search.trash = std::move(**home);
    return search;
  }

  Result<fs::path> top = mount_top(item);
  if (!top) {
    search.problem = top.error();
    return search;
  }
  Result<DirHandle> top_dir = DirHandle::open(*top);
  if (!top_dir) {
    search.problem = top_dir.error();
    return search;
  }
  Result<std::optional<TrashDir>> shared = shared_top_trash(*top_dir, *top, dev, places.uid);
  if (!shared) {
    search.problem = shared.error();
  } else if (*shared) {
    search.trash = std::move(**shared);
    return search;
  }
  Result<TrashDir> own = own_top_trash(*top_dir, *top, dev, places.uid);
  if (!own) {
    search.problem = own.error();
    return search;
  }
  search.trash = std::move(own).value();
  search.problem.reset();
  return search;
}

void tidy_trash(const TrashDir& trash) {
  Result<std::vector<DirEntry>> infos = trash.info.list();
  if (!infos) return;
  bool removed = false;
  // Drafts are written beside files/ and info/; earlier versions wrote them into info/.
  if (Result<std::vector<DirEntry>> top = trash.dir.list(); top)
    removed = tidy_drafts(trash, trash.dir.fd(), *top, *infos);
  if (removed) {
    infos = trash.info.list();
    if (!infos) return;
  }
  removed = tidy_drafts(trash, trash.info.fd(), *infos, *infos) || removed;
  if (removed) (void)sync_dir(trash.info);
}

std::vector<TrashDir> existing_trashes(const TrashPlaces& places, const std::vector<fs::path>& on_devices_of) {
  std::vector<TrashDir> found;
  std::vector<fs::path> seen;
  auto add = [&](std::optional<TrashDir> trash) {
    if (!trash || std::find(seen.begin(), seen.end(), trash->root) != seen.end()) return;
    seen.push_back(trash->root);
    found.push_back(std::move(*trash));
  };
  if (places.data_home && places.data_home->is_absolute()) {
    if (Result<DirHandle> home = DirHandle::open(*places.data_home); home) {
      add(existing_trash_in(*home, "Trash", places.uid, std::nullopt));
    }
  }
  const std::string uid = std::to_string(places.uid);
  for (const fs::path& path : on_devices_of) {
    Result<fs::path> top = mount_top(path);
    if (!top) continue;
    Result<DirHandle> top_dir = DirHandle::open(*top);
    if (!top_dir) continue;
    struct stat st {};
    if (::fstatat(top_dir->fd(), ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        (st.st_mode & S_ISVTX) != 0) {
      if (Result<DirHandle> shared = top_dir->open_dir(".Trash"); shared)
        add(existing_trash_in(*shared, uid, places.uid, *top));
    }
    add(existing_trash_in(*top_dir, ".Trash-" + uid, places.uid, *top));
  }
  return found;
}

std::string percent_encode_path(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string trash_info_text(const std::string& encoded_path, const std::string& deletion_date) {
  return "[Trash Info]\nPath=" + encoded_path + "\nDeletionDate=" + deletion_date + "\n";
}

Result<TrashedItem> put_in_trash(const TrashDir& trash, const DirHandle& parent, const std::string& name,
                                 const fs::path& item, const FileStat& expected) {
  tidy_trash(trash);
  Result<InfoDraft> draft = InfoDraft::write(trash, trash_info_text(info_path_value(trash, item), local_time_now()));
  if (!draft) return draft.error();
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    const std::string candidate = candidate_name(name, attempt);
    const std::string info_name = candidate + std::string(kInfoSuffix);
    Result<bool> published = draft->publish(info_name);
    if (!published) return published.error();
    if (!*published) continue;
    if (Status ok = sync_dir(trash.info); !ok) return withdraw_info(*draft, trash.info, info_name, ok.error());

    // The entry must still be the object that was checked (never a link put in its place).
    struct stat now {};
    if (::fstatat(parent.fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
      return withdraw_info(*draft, trash.info, info_name, last_os_error());
    }
    if (S_ISLNK(now.st_mode) || static_cast<uint64_t>(now.st_dev) != expected.dev ||
        static_cast<uint64_t>(now.st_ino) != expected.ino) {
      return withdraw_info(*draft, trash.info, info_name, Error("确认后源文件发生变化，请重新预览：" + shown_path(item)));
    }

    Result<bool> moved = fault_due(FaultStep::Trash)
                             ? Result<bool>(os_error(EIO))
                             : rename_entry_no_replace(parent.fd(), name, trash.files.fd(), candidate);
    if (!moved) return withdraw_info(*draft, trash.info, info_name, moved.error());
    if (!*moved) {
      Error cleared = withdraw_info(*draft, trash.info, info_name, os_error(EEXIST));
      if (cleared.cause() != nullptr) return cleared;
      continue;
    }
    // The item is in the trash from here on: a failing flush no longer undoes that. The note names
    // the folder whose new state may not have reached the disk.
    std::optional<Error> unflushed;
    auto flush = [&](const DirHandle& dir) {
      if (Status ok = sync_dir(dir); !ok && !unflushed) {
        unflushed = Error("项目已安全移入回收站；但此目录未能写入磁盘：" + shown_path(dir.path()), ok.error());
      }
    };
    flush(trash.files);
    flush(parent);
    draft->discard();
    flush(trash.info);
    return TrashedItem{trash.files.path() / candidate, trash.info.path() / info_name, std::move(unflushed)};
  }
  return os_error(EEXIST);
}

}  // namespace larkspan::platform
