/*
 * Opens index databases in temporary directories and checks what `open` makes of each: a new file,
 * one left by an older schema, one already current, and ones it has to refuse. Starting states are
 * written with plain SQLite through `write_raw`, so they don't depend on the code being tested.
 * The results are read back as text over the opened index's own connection and compared with one
 * shared list of schema objects and schema version 2. Refused files are also checked on disk,
 * since a failed open must leave nothing behind.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "index/index.hpp"
#include "sql_helpers.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::index {
namespace {

using testing::column_texts;
using testing::single_text;

// Kept in the byte order that ORDER BY 1 gives, because the vectors are compared element by
// element: "index:" sorts before "table:", and "annotation_" before "annotations" as '_' is below
// 's'. A new table or index must be inserted at its sorted place.
const std::vector<std::string> kSchemaObjects = {"index:annotation_tags_key",
                                                 "index:annotations_recent",
                                                 "index:items_game",
                                                 "index:items_kind_size",
                                                 "index:items_kind_time",
                                                 "index:items_source",
                                                 "table:annotation_tags",
                                                 "table:annotations",
                                                 "table:items",
                                                 "table:settings"};

std::vector<std::string> schema_objects(Index& index) {
  // The name filter drops SQLite's internal objects, such as the sqlite_autoindex_ entries it
  // makes for TEXT primary keys.
  return column_texts(index, "SELECT type||':'||name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY 1");
}

// Writes a database file with plain SQLite, as an older or newer program would have left it.
void write_raw(const std::filesystem::path& path, const char* sql) {
  // The message is copied before it is freed, and the connection is closed before the result is
  // asserted, so a failing script leaves no open handle on the file. ASSERT_EQ returns from this
  // helper only; the calling test goes on.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  const std::string text = message != nullptr ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << text;
}

TEST(IndexOpen, CreatesTheFullSchemaInANewFile) {
  larkspan::testing::TempDir dir;
  auto index = open(dir.path() / "index.db");
  ASSERT_TRUE(index.ok()) << index.error().message();
  EXPECT_EQ(schema_objects(*index), kSchemaObjects);
  EXPECT_EQ(single_text(*index, "PRAGMA user_version"), "2");
  EXPECT_EQ(single_text(*index, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(single_text(*index, "PRAGMA synchronous"), "1");  // NORMAL
}

TEST(IndexOpen, ANewFileTakesLargePagesAndAnExistingFileKeepsItsOwn) {
  larkspan::testing::TempDir dir;
  {
    auto fresh = open(dir.path() / "new.db");
    ASSERT_TRUE(fresh.ok()) << fresh.error().message();
    // 65536 is the largest page size SQLite supports. It has to be chosen before the first table
    // is written, because the size is then fixed in the file.
    EXPECT_EQ(single_text(*fresh, "PRAGMA page_size"), "65536");
  }
  // A file an earlier start created with the default page size, with and without a schema version.
  write_raw(dir.path() / "old.db",
            "PRAGMA page_size=4096; CREATE TABLE settings (id INTEGER PRIMARY KEY CHECK(id=1), json TEXT NOT NULL);");
  // The CREATE TABLE has already fixed 4096 in this file, and its user_version was never set, so
  // it reads as 0. Opening must add the missing objects around the existing settings table and
  // keep the page size.
  auto old = open(dir.path() / "old.db");
  ASSERT_TRUE(old.ok()) << old.error().message();
  EXPECT_EQ(single_text(*old, "PRAGMA page_size"), "4096");
  EXPECT_EQ(schema_objects(*old), kSchemaObjects);
  EXPECT_EQ(single_text(*old, "PRAGMA user_version"), "2");
}

TEST(IndexOpen, MigratesOlderVersionsAndRepairsMissingParts) {
  struct Case {
    const char* name;
    // A null pointer means the file is first made by `open` itself and then damaged by dropping an
    // index.
    const char* existing;  // SQL run on the file before opening
  };
  const Case cases[] = {
      {"version 0, empty file", "PRAGMA user_version=0"},
      {"version 1 with an items table and a row",
       "CREATE TABLE items (id TEXT PRIMARY KEY, kind TEXT NOT NULL, source TEXT NOT NULL, game_dir TEXT, "
       "name TEXT NOT NULL, search TEXT NOT NULL, size INTEGER, time_ms INTEGER, ownership TEXT NOT NULL, "
       "available INTEGER NOT NULL, generation INTEGER NOT NULL, json TEXT NOT NULL);"
       "INSERT INTO items VALUES('world:/w','world','/s',NULL,'w','w',NULL,NULL,'o',1,5,'{}');"
       "PRAGMA user_version=1"},
      {"version 2 with a dropped index", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    larkspan::testing::TempDir dir;
    const auto path = dir.path() / "index.db";
    if (c.existing != nullptr) {
      write_raw(path, c.existing);
    } else {
      { ASSERT_TRUE(open(path).ok()); }
      // The file still says version 2 after this, so the index only comes back if opening checks
      // for the objects and doesn't stop at a matching version number.
      write_raw(path, "DROP INDEX items_game");
    }
    auto index = open(path);
    ASSERT_TRUE(index.ok()) << index.error().message();
    EXPECT_EQ(schema_objects(*index), kSchemaObjects);
    EXPECT_EQ(single_text(*index, "PRAGMA user_version"), "2");
    // Only the version 1 case holds a row. Its generation was inserted as 5, so reading 5 back
    // shows that the migration kept the row; `single_text` also fails unless there is exactly one.
    if (c.existing != nullptr && std::string(c.existing).find("INSERT") != std::string::npos) {
      EXPECT_EQ(single_text(*index, "SELECT generation FROM items"), "5");
    }
  }
}

// Compares the stored SQL text of the objects, not just their names, so a table or index recreated
// with a different definition would show up. The first index is closed at the end of its block,
// before the second open.
TEST(IndexOpen, ReopeningAnUpToDateFileChangesNothing) {
  larkspan::testing::TempDir dir;
  const auto path = dir.path() / "index.db";
  std::vector<std::string> before;
  {
    auto index = open(path);
    ASSERT_TRUE(index.ok());
    before = column_texts(*index, "SELECT sql FROM sqlite_master ORDER BY name");
  }
  auto index = open(path);
  ASSERT_TRUE(index.ok());
  EXPECT_EQ(column_texts(*index, "SELECT sql FROM sqlite_master ORDER BY name"), before);
  EXPECT_EQ(single_text(*index, "PRAGMA user_version"), "2");
}

TEST(IndexOpen, RefusesANewerOrNegativeVersionAndLeavesTheFileAsItWas) {
  for (const char* version : {"3", "-1"}) {
    SCOPED_TRACE(version);
    const bool negative = version[0] == '-';
    larkspan::testing::TempDir dir;
    const auto path = dir.path() / "index.db";
    write_raw(path, (std::string("CREATE TABLE future(x); PRAGMA user_version=") + version).c_str());
    // Taken before opening, for the byte comparison below. Switching to write-ahead logging is
    // itself recorded in the file header, so the version has to be judged before the journal mode
    // is changed.
    const std::string bytes = larkspan::testing::read_file(path);

    sql::Failure failure;
    auto index = open(path, OpenOptions{&failure, nullptr});
    ASSERT_FALSE(index.ok());
    EXPECT_EQ(index.error().message(), std::string("索引格式版本 ") + version +
                                           (negative ? " 无效，不是本程序写入的索引"
                                                     : " 高于此程序支持的版本 2；请使用更新的程序，不会覆盖现有索引"));
    // For "3" damaged() must be false, as the file belongs to a newer program; for "-1" it must be
    // true.
    EXPECT_EQ(failure.damaged(), negative) << "only a version no program writes counts as damage";
    EXPECT_EQ(larkspan::testing::read_file(path), bytes);
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-journal"));
  }
}

TEST(IndexOpen, FailsWithSqliteTextsForUnusableFiles) {
  larkspan::testing::TempDir dir;
  // SQLite creates a missing file but not a missing parent directory.
  auto missing_dir = open(dir.path() / "missing" / "index.db");
  ASSERT_FALSE(missing_dir.ok());
  EXPECT_EQ(missing_dir.error().message(), "unable to open database file");

  // 4096 bytes of 'x' lack the header that every non-empty SQLite file starts with.
  const auto garbage = dir.write("garbage.db", std::string(4096, 'x'));
  auto not_a_database = open(garbage);
  ASSERT_FALSE(not_a_database.ok());
  EXPECT_EQ(not_a_database.error().message(), "file is not a database");
}

TEST(IndexOpen, RefusesPathsThatAreNotUnicodeOrHoldNul) {
  larkspan::testing::TempDir dir;
  // The byte 0xff never occurs in UTF-8. The explicit length 7 keeps the part after the NUL; as a
  // C string the name would end at "nul" and a different file would be created, which the
  // emptiness check at the end would catch.
  for (const std::string& name : {std::string("bad\xff.db"), std::string("nul\0.db", 7)}) {
    auto index = open(dir.path() / name);
    ASSERT_FALSE(index.ok());
    EXPECT_NE(index.error().message().find("not Unicode text"), std::string::npos);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// If the name were taken as a URI, mode=memory would give a database in memory and no file would
// appear on disk.
TEST(IndexOpen, NeverReadsTheDataDirectoryAsAUri) {
  // A relative name that looks like a URI with options must still name a plain file in the working directory.
  larkspan::testing::TempDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  {
    auto index = open("file:x.db?mode=memory");
    ASSERT_TRUE(index.ok()) << index.error().message();
  }
  // The working directory belongs to the whole process, so it is put back for later tests and
  // before the temporary directory goes away.
  std::filesystem::current_path(previous);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "file:x.db?mode=memory"));
}

}  // namespace
}  // namespace larkspan::index
