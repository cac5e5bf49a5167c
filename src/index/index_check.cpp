#include "index/index_check.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <string>
#include <string_view>
#include <system_error>

#include "index/index.hpp"
#include "paths/paths.hpp"
#include "platform/data_folder.hpp"
#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"

namespace larkspan::index {

namespace {

namespace fs = std::filesystem;

constexpr const char* kJournalSuffixes[] = {"-wal", "-shm"};

enum class Health { Sound, Damaged };

constexpr std::string_view kHeader{"SQLite format 3\0", 16};

// Whether the file begins as every SQLite database does; a missing or empty file is a new index.
Result<bool> has_database_header(const fs::path& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return true;
    return platform::last_os_error();
  }
  char head[16];
  ssize_t n;
  do {
    n = ::read(fd.get(), head, sizeof head);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return platform::last_os_error();
  return n == 0 || (n == static_cast<ssize_t>(sizeof head) && std::string_view(head, sizeof head) == kHeader);
}

fs::path damage_mark(const fs::path& path) { return fs::path(path.native() + std::string(sql::kDamageMarkSuffix)); }

bool is_marked(const fs::path& path) {
  struct stat st {};
  return ::lstat(damage_mark(path).c_str(), &st) == 0;
}

// "ok" from the check (quick_check, or the full integrity_check on a file marked as damaged while the
// program ran) on a connection that only reads, so that a damaged file is moved aside as it was found.
// A check that fails with a damage code counts as damage; any other failure is returned.
Result<Health> page_check(const fs::path& path, const char* pragma, sql::Failure& failure) {
  auto connection = sql::Connection::open_read_only(path.native(), &failure);
  if (!connection) return failure.damaged() ? Result<Health>(Health::Damaged) : connection.error();
  if (Status waiting = connection->wait_in_turns(nullptr, std::chrono::milliseconds(kBusyTimeoutMs)); !waiting) {
    return waiting.error();
  }
  auto statement = connection->prepare(pragma);
  if (!statement) {
    failure = connection->last_failure();
    return failure.damaged() ? Result<Health>(Health::Damaged) : statement.error();
  }
  auto stepped = statement->step();
  if (!stepped) {
    failure = connection->last_failure();
    return failure.damaged() ? Result<Health>(Health::Damaged) : stepped.error();
  }
  if (*stepped == sql::StepResult::Done) return Health::Damaged;
  auto first = statement->column_text(0);
  if (!first || *first != "ok") return Health::Damaged;
  return Health::Sound;
}

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  const size_t n = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return std::string(text, n);
}

// Moves `from` to `to` when it exists, never replacing anything.
Status move_if_present(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 || errno == ENOENT) return {};
  return platform::last_os_error();
}

// Moves the damaged file and its journal files to a free name beside it. The journal files go first:
// a fresh index must never find the old write-ahead log under its own name.
Result<fs::path> set_aside(const fs::path& path) {
  const std::string base = (path.parent_path() / (path.stem().native() + "-damaged-" + timestamp())).native();
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const fs::path aside = base + (attempt == 1 ? std::string() : "-" + std::to_string(attempt)) +
                           path.extension().native();
    struct stat st {};
    bool taken = ::lstat(aside.c_str(), &st) == 0;
    for (const char* suffix : kJournalSuffixes) taken = taken || ::lstat((aside.native() + suffix).c_str(), &st) == 0;
    if (taken) continue;
    for (const char* suffix : kJournalSuffixes) {
      if (Status moved = move_if_present(path.native() + suffix, aside.native() + suffix); !moved) {
        return Error("无法移走已损坏的索引文件：" + paths::display_text(path.native() + suffix), moved.error());
      }
    }
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    return Error("无法移走已损坏的索引文件：" + paths::display_text(path), platform::last_os_error());
  }
  return Error("无法移走已损坏的索引文件：" + paths::display_text(path), platform::os_error(EEXIST));
}

Error open_failure(const fs::path& path, const Error& error, const sql::Failure& failure) {
  if (failure.disk_full()) {
    return Error("磁盘已满，无法写入索引；请释放磁盘空间后重新启动：" + paths::display_text(path), error);
  }
  return Error("无法打开索引；请检查该文件及其所在目录的权限与磁盘空间：" + paths::display_text(path), error);
}

Status keep_private(const fs::path& path) {
  Status made = platform::make_private_file(path);
  for (const char* suffix : kJournalSuffixes) {
    if (made) made = platform::keep_file_private(path.native() + suffix);
  }
  if (made) return {};
  return open_failure(path, made.error(), sql::Failure{});
}

// Checks the index and opens it (creating or upgrading it): damage is a result, anything else that
// fails an error. A marked file gets the full check.
Result<Health> open_and_check(const fs::path& path, bool marked) {
  Result<bool> header = has_database_header(path);
  if (!header) return open_failure(path, header.error(), sql::Failure{});
  if (!*header) return Health::Damaged;
  sql::Failure failure;
  std::error_code error;
  if (fs::file_size(path, error) > 0 && !error) {
    Result<Health> health = page_check(path, marked ? "PRAGMA integrity_check" : "PRAGMA quick_check", failure);
    if (!health) return open_failure(path, health.error(), failure);
    if (*health == Health::Damaged) return Health::Damaged;
  }
  Result<Index> opened = open(path, OpenOptions{&failure, nullptr});
  if (!opened) {
    if (failure.damaged()) return Health::Damaged;
    if (failure.code == 0) return opened.error();  // refused before SQLite failed: a newer schema, say
    return open_failure(path, opened.error(), failure);
  }
  return Health::Sound;
}

}  // namespace

std::string damaged_index_notice(const fs::path& aside) {
  return "索引文件已损坏，已新建索引；旧文件（含收藏、标签和设置）保留在：" + paths::display_text(aside);
}

Result<IndexCheck> check_index_file(const fs::path& path) {
  if (Status ok = keep_private(path); !ok) return ok.error();
  const bool marked = is_marked(path);
  Result<Health> health = open_and_check(path, marked);
  if (!health) return health.error();
  IndexCheck check;
  if (*health == Health::Damaged) {
    Result<fs::path> aside = set_aside(path);
    if (!aside) return aside.error();
    check.set_aside = std::move(*aside);
    if (Status ok = keep_private(path); !ok) return ok.error();
    Result<Health> fresh = open_and_check(path, false);
    if (!fresh) return fresh.error();
    if (*fresh == Health::Damaged) return Error("新建的索引文件无法使用：" + paths::display_text(path));
  }
  if (Status ok = keep_private(path); !ok) return ok.error();
  // Checked in full, or set aside: the mark has done its work (one the checks themselves left too).
  if (::unlink(damage_mark(path).c_str()) != 0 && errno != ENOENT) {
    return open_failure(path, platform::last_os_error(), sql::Failure{});
  }
  return check;
}

bool damage_marked(const fs::path& path) { return is_marked(path); }

std::string damage_seen_notice() { return "索引文件已损坏，下次启动时将完整检查；确认损坏时会保留旧文件并新建索引"; }

}  // namespace larkspan::index
