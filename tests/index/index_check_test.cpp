// The start-up check of the index file: a damaged file is moved aside, never deleted, and a fresh one
// made; a file that cannot be opened is named with what to do; a full disk is told as a full disk.
#include "index/index_check.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "index/index.hpp"
#include "index/settings_row.hpp"
#include "sql_helpers.hpp"
#include "support/folder_names.hpp"
#include "support/plain_user.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::index {
namespace {

namespace fs = std::filesystem;
using testing::single_text;

using larkspan::testing::names_in;

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// An index holding a favourite among many annotation rows, closed (its log folded back into it).
void write_index_with_rows(const fs::path& path) {
  Result<Index> index = open(path);
  ASSERT_TRUE(index.ok());
  ASSERT_TRUE(
      index->connection()
          .exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<2999) "
                "INSERT INTO annotations(item_id,favorite) SELECT 'world:/w/'||i||printf('%.200c','x'),1 FROM n")
          .ok());
}

// Overwrites the start of every page from the third on, as a failing disk or a bad copy would.
void damage_pages(const fs::path& path) {
  const auto size = fs::file_size(path);
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  for (std::uintmax_t at = 2 * 65536; at + 64 <= size; at += 65536) {
    file.seekp(static_cast<std::streamoff>(at));
    file.write(std::string(64, '\xA5').data(), 64);
  }
}

TEST(IndexCheck, ASoundIndexIsLeftAsItIs) {
  larkspan::testing::TempDir dir;
  const fs::path path = dir.path() / "index.db";
  write_index_with_rows(path);
  Result<IndexCheck> checked = check_index_file(path);
  ASSERT_TRUE(checked.ok()) << checked.error().chain();
  EXPECT_FALSE(checked->set_aside.has_value());
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"index.db"});
  Result<Index> index = open(path);
  ASSERT_TRUE(index.ok());
  EXPECT_EQ(single_text(*index, "SELECT COUNT(*) FROM annotations"), "3000");
}

// Not a database at all, or damaged inside its pages: the file (with its journal files) goes aside
// byte for byte under a new name, a fresh index stands in its place, and the notice says where the
// old one is and what it held.
void run_sql(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(IndexCheck, ADamagedIndexIsMovedAsideAndAFreshOneMade) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"not a database", [](const fs::path& path) { std::ofstream(path) << std::string(8192, 'j'); }},
      {"damaged pages",
       [](const fs::path& path) {
         write_index_with_rows(path);
         damage_pages(path);
       }},
      {"a negative schema version",
       [](const fs::path& path) {
         write_index_with_rows(path);
         run_sql(path, "PRAGMA user_version=-1");
       }},
      {"an items table of another shape",
       [](const fs::path& path) {
         run_sql(path, "CREATE TABLE items(id TEXT PRIMARY KEY, json TEXT); PRAGMA user_version=2");
       }},
      {"not a database, with journal files",
       [](const fs::path& path) {
         std::ofstream(path) << std::string(8192, 'j');
         std::ofstream(path.native() + "-wal") << "old log";
         std::ofstream(path.native() + "-shm") << "old shared memory";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    larkspan::testing::TempDir dir;
    const fs::path path = dir.path() / "index.db";
    c.make(path);
    std::vector<std::string> before;
    for (const char* suffix : {"", "-wal", "-shm"}) {
      before.push_back(fs::exists(path.native() + suffix) ? larkspan::testing::read_file(path.native() + suffix) : "");
    }

    Result<IndexCheck> checked = check_index_file(path);
    ASSERT_TRUE(checked.ok()) << checked.error().chain();
    ASSERT_TRUE(checked->set_aside.has_value());
    const fs::path aside = *checked->set_aside;
    EXPECT_EQ(aside.parent_path(), dir.path());
    EXPECT_TRUE(aside.filename().native().starts_with("index-damaged-")) << aside;
    EXPECT_EQ(aside.extension(), ".db");
    const char* suffixes[] = {"", "-wal", "-shm"};
    for (std::size_t i = 0; i < 3; ++i) {
      if (before[i].empty()) continue;
      EXPECT_TRUE(larkspan::testing::read_file(aside.native() + suffixes[i]) == before[i]) << "changed: " << suffixes[i];
    }
    EXPECT_EQ(damaged_index_notice(aside),
              "索引文件已损坏，已新建索引；旧文件（含收藏、标签和设置）保留在：" + aside.string());

    Result<Index> fresh = open(path);
    ASSERT_TRUE(fresh.ok()) << fresh.error().chain();
    EXPECT_EQ(single_text(*fresh, "SELECT COUNT(*) FROM annotations"), "0");
    EXPECT_EQ(single_text(*fresh, "PRAGMA quick_check"), "ok");
    EXPECT_EQ(mode_of(path), 0600u);

    // Checked again, the fresh index is sound and the old file stays where it went.
    Result<IndexCheck> again = check_index_file(path);
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(again->set_aside.has_value());
    EXPECT_TRUE(fs::exists(aside));
  }
}

// The index and the journal files SQLite makes beside it are the owner's alone, whatever the umask
// and whatever mode an older program left.
TEST(IndexCheck, TheIndexAndItsJournalFilesArePrivate) {
  larkspan::testing::TempDir dir;
  const fs::path path = dir.path() / "index.db";
  const mode_t before = ::umask(0);
  {
    Result<Index> old = open(path);  // as an older program made it
    ASSERT_TRUE(old.ok());
  }
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  Result<IndexCheck> checked = check_index_file(path);
  ASSERT_TRUE(checked.ok()) << checked.error().chain();
  Result<Index> index = open(path);
  ASSERT_TRUE(index.ok());
  ASSERT_TRUE(save_settings(*index, records::Settings{}).ok());
  ::umask(before);
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(mode_of(path.native() + suffix), 0600u) << suffix;
}

TEST(IndexCheck, AFileThatCannotBeOpenedIsNamedWithWhatToDo) {
  larkspan::testing::TempDir dir;
  const fs::path path = dir.path() / "index.db";
  {
    Result<Index> made = open(path);
    ASSERT_TRUE(made.ok());
  }
  ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
  std::string message;
  ASSERT_TRUE(larkspan::testing::run_as_plain_user([&] {
    Result<IndexCheck> checked = check_index_file(path);
    message = checked ? "opened" : checked.error().chain();
  }));
  EXPECT_TRUE(message.starts_with("无法打开索引；请检查该文件及其所在目录的权限与磁盘空间：" + path.string() + ": "))
      << message;
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"index.db"}) << "nothing moved";

  // A newer program's index is refused with its own text and left alone.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=3", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const std::string bytes = larkspan::testing::read_file(path);
  Result<IndexCheck> newer = check_index_file(path);
  ASSERT_FALSE(newer.ok());
  EXPECT_EQ(newer.error().chain(), "索引格式版本 3 高于此程序支持的版本 2；请使用更新的程序，不会覆盖现有索引");
  EXPECT_TRUE(larkspan::testing::read_file(path) == bytes) << "the file was changed";
}

// A full disk: a small file system of its own, mounted in a mount namespace of a child process.
TEST(IndexCheck, AFullDiskIsToldAsAFullDisk) {
  larkspan::testing::TempDir dir;
  const fs::path mount_point = dir.mkdir("small");
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    std::string result;
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("larkspan-test", mount_point.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0) {
      result = "unshare: no private mount namespace here";
    } else {
      {
        std::ofstream filler(mount_point / "filler");
        filler << std::string(256 * 1024 - 12 * 1024, 'f');
      }
      Result<IndexCheck> checked = check_index_file(mount_point / "index.db");
      result = checked ? "opened" : checked.error().chain();
    }
    (void)!::write(pipe_fds[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string result;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  if (result.starts_with("unshare:")) GTEST_SKIP() << result;
  EXPECT_TRUE(result.starts_with("磁盘已满，无法写入索引；请释放磁盘空间后重新启动：" + (mount_point / "index.db").string()))
      << result;
}

}  // namespace
}  // namespace larkspan::index
