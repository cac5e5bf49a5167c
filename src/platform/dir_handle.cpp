#include "platform/dir_handle.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

// Bytes read from the directory per call (a few hundred names).
constexpr std::size_t kListingBuffer = 16 * 1024;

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
  if (path.native().find('\0') != std::string::npos) return os_error(EINVAL);
  const std::string target(with_final_name(path.native()));
  // O_DIRECTORY fails before anything is opened for real, so a device or FIFO sees no open.
  UniqueFd dir(retry_openat(AT_FDCWD, target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid()) {
    const int error = errno;
    // These also come from a name on the way that is no directory: only a last name that is a link
    // or no directory gets the program's refusal, the rest stays the system error.
    if (error == ENOTDIR || error == ELOOP) {
      struct stat st {};
      if (::fstatat(AT_FDCWD, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
        return not_a_directory_error(path);
      }
    }
    return os_error(error);
  }
  return DirHandle(std::move(dir), path);
}

Result<std::vector<DirEntry>> DirHandle::list(StatPool* pool) const {
  std::vector<DirEntry> entries;
  {
    std::lock_guard lock(*read_position_);
    if (::lseek(fd_.get(), 0, SEEK_SET) < 0) return last_os_error();
    alignas(struct dirent64) char buffer[kListingBuffer];
    for (;;) {
      const ssize_t got = ::getdents64(fd_.get(), buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        return last_os_error();
      }
      if (got == 0) break;
      for (ssize_t offset = 0; offset < got;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
        offset += entry->d_reclen;
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        entries.push_back(DirEntry{std::string(name), {}});
      }
    }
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
  Result<OpenedFile> opened = open_file_with_stat(name);
  if (!opened) return opened.error();
  return std::move(opened->fd);
}

Result<OpenedFile> DirHandle::open_file_with_stat(std::string_view name) const {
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
  return OpenedFile{std::move(file), file_stat_from(st)};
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

Result<FileStat> stat_no_follow(const std::filesystem::path& path) {
  const std::string_view given = path.native();
  // A NUL would end the name early for the system and answer for another path.
  if (given.find('\0') != std::string_view::npos) return os_error(EINVAL);
  const std::string target(with_final_name(given));
  struct stat st {};
  if (::fstatat(AT_FDCWD, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return last_os_error();
  // A trailing separator asks for a directory; the link itself is still what is reported.
  if (target.size() != given.size() && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) return os_error(ENOTDIR);
  return file_stat_from(st);
}

}  // namespace larkspan::platform
