#include "platform/dir_handle.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/file_time.hpp"
#include "platform/os_error.hpp"
#include "platform/path_text.hpp"

namespace larkspan::platform {

namespace {

// Shorter listings are read on the caller's thread: handing them over would cost more than it saves.
constexpr std::size_t kPooledStatFrom = 32;

// A single name below a directory: no separator, not empty, not "." or "..".
bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

Status check_name(std::string_view name) {
  if (!is_plain_name(name)) return os_error(EINVAL);
  return {};
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

int retry_openat(int dirfd, const char* name, int flags) {
  int fd;
  do {
    fd = ::openat(dirfd, name, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

FileStat file_stat_from(const struct stat& st) {
  FileStat out;
  if (S_ISREG(st.st_mode)) {
    out.type = EntryType::File;
  } else if (S_ISDIR(st.st_mode)) {
    out.type = EntryType::Directory;
  } else if (S_ISLNK(st.st_mode)) {
    out.type = EntryType::Symlink;
  } else {
    out.type = EntryType::Other;
  }
  out.size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  out.mtime_ms = file_time_ms(st.st_mtim);
  out.dev = static_cast<uint64_t>(st.st_dev);
  out.ino = static_cast<uint64_t>(st.st_ino);
  return out;
}

Error not_a_directory_error(const std::filesystem::path& path) {
  return Error("目录不可访问或已经变为链接：" + shown_path(path));
}

Result<DirHandle> DirHandle::open(const std::filesystem::path& path) {
  // First a reference to whatever the path names, without following a final link and without
  // opening it for real (no side effects on a device or FIFO); then check it is a directory.
  UniqueFd ref(retry_openat(AT_FDCWD, path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!ref.valid()) return last_os_error();
  struct stat st {};
  if (::fstat(ref.get(), &st) != 0) return last_os_error();
  if (!S_ISDIR(st.st_mode)) return not_a_directory_error(path);
  // Reopen the very directory the reference points at, for reading its entries.
  UniqueFd dir(retry_openat(ref.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return last_os_error();
  return DirHandle(std::move(dir), path);
}

Result<std::vector<DirEntry>> DirHandle::list(StatPool* pool) const {
  // A fresh open file description, so that listings on several threads do not share a read position.
  UniqueFd own(retry_openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!own.valid()) return last_os_error();
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(own.get()));
  if (!dir) return last_os_error();
  own.release();  // now owned by the DIR stream

  std::vector<DirEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return last_os_error();
      break;
    }
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    entries.push_back(DirEntry{std::string(name), {}});
  }

  std::vector<StatJob> jobs(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) jobs[i].name = entries[i].name.c_str();
  if (pool != nullptr && jobs.size() >= kPooledStatFrom) {
    pool->stat_all(fd_.get(), jobs);
  } else {
    for (StatJob& job : jobs) job.error = ::fstatat(fd_.get(), job.name, &job.st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (jobs[i].error == ENOENT) continue;
    if (jobs[i].error != 0) return os_error(jobs[i].error);
    if (kept != i) entries[kept].name = std::move(entries[i].name);
    entries[kept].stat = file_stat_from(jobs[i].st);
    ++kept;
  }
  entries.resize(kept);
  return entries;
}

Result<DirHandle> DirHandle::open_dir(std::string_view name) const {
  if (Status ok = check_name(name); !ok) return ok.error();
  const std::string owned(name);
  UniqueFd dir(retry_openat(fd_.get(), owned.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid()) {
    // The name is a single component of a directory we hold, so these can only mean that the
    // entry is a link or not a directory.
    if (errno == ENOTDIR || errno == ELOOP) return not_a_directory_error(path_ / owned);
    return last_os_error();
  }
  return DirHandle(std::move(dir), path_ / owned);
}

Result<UniqueFd> DirHandle::open_file(std::string_view name) const {
  if (Status ok = check_name(name); !ok) return ok.error();
  const std::string owned(name);
  UniqueFd file(retry_openat(fd_.get(), owned.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.valid()) {
    if (errno == ELOOP) return Error("默认不跟随符号链接或重解析点：" + shown_path(path_ / owned));
    return last_os_error();
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return last_os_error();
  if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
  if (!S_ISREG(st.st_mode)) return Error("不是普通文件或目录");
  return file;
}

Result<FileStat> DirHandle::stat(std::string_view name) const {
  if (Status ok = check_name(name); !ok) return ok.error();
  const std::string owned(name);
  struct stat st {};
  if (::fstatat(fd_.get(), owned.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return last_os_error();
  return file_stat_from(st);
}

Result<FileStat> DirHandle::stat_self() const {
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) return last_os_error();
  return file_stat_from(st);
}

}  // namespace larkspan::platform
