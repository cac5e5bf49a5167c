/*
 * Checks how a path becomes a fresh item: its id, its display name and its modification time.
 * Times are set explicitly on temporary files, so the expected milliseconds are exact. The same
 * item must result whether the metadata is looked up by path or handed in from a listing. Missing
 * paths and times before 1970 must yield an item without a time rather than an error.
 */
#include "scanner/make_item.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "paths/paths.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::scanner {
namespace {

using larkspan::testing::TempDir;

// Sets access and modification time alike. With `follow` false the time goes to a link itself, not
// its target. It returns void because gtest's fatal assertions require that.
void set_mtime(const std::filesystem::path& path, time_t seconds, long nanos, bool follow = true) {
  const struct timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, follow ? 0 : AT_SYMLINK_NOFOLLOW), 0);
}

TEST(MakeItem, FreshItemFields) {
  TempDir dir;
  const std::filesystem::path file = dir.write("mods/Example.JAR", "x");
  // One nanosecond short of the next second: rounding to the nearest would give 1700000001000
  // instead of the expected 1700000000999.
  set_mtime(file, 1700000000, 999999999);

  const records::Item item = make_item(records::ItemKind::Mod, file, dir.path(), "source-key");
  // The id joins the kind's text to the path's comparison key, while `path` and `name` keep the
  // spelling on disk.
  EXPECT_EQ(item.id, "mod:" + paths::compare_key(file));
  EXPECT_EQ(item.kind, records::ItemKind::Mod);
  EXPECT_EQ(item.source, "source-key");
  EXPECT_EQ(item.root, dir.path());
  EXPECT_EQ(item.path, file);
  EXPECT_EQ(item.name, "Example.JAR");
  EXPECT_EQ(item.folder, "Example.JAR");
  EXPECT_EQ(item.ownership, "未识别实例");
  EXPECT_EQ(item.modified_ms, 1700000000999);  // whole milliseconds, rounded down
  // Everything that needs the content read or the folder measured starts out unset.
  EXPECT_FALSE(item.game_dir || item.version_id || item.game_version || item.loader || item.size);
  EXPECT_FALSE(item.size_complete);
  EXPECT_FALSE(item.last_played_ms || item.preview_modified_ms || item.last_opened_ms || item.icon || item.content);
  EXPECT_TRUE(item.metadata_status.empty());
  EXPECT_TRUE(item.available);
  EXPECT_FALSE(item.favorite);
  EXPECT_TRUE(item.tags.empty());
}

// Discovery builds the items of a listing from the metadata the listing read: the result is the item
// a lookup by path gives.
TEST(MakeItem, ListedEntriesGiveTheSameItemAsTheirPath) {
  TempDir dir;
  const std::filesystem::path file = dir.write("mods/Example.jar", "x");
  const std::filesystem::path folder = dir.mkdir("saves/World");
  set_mtime(file, 1700000000, 999999999);
  set_mtime(folder, 1600000000, 5000000);
  for (const std::filesystem::path& path : {file, folder}) {
    // Takes the metadata through the parent's handle and the bare name, as a listing does.
    auto parent = platform::DirHandle::open(path.parent_path());
    ASSERT_TRUE(parent.ok());
    auto listed = parent->stat(path.filename().native());
    ASSERT_TRUE(listed.ok());
    const records::Item by_path = make_item(records::ItemKind::Mod, path, dir.path(), "s");
    const records::Item by_listing = make_item(records::ItemKind::Mod, path, dir.path(), "s", *listed);
    // Without this, two absent times would compare equal and the next check would pass for
    // nothing.
    ASSERT_TRUE(by_path.modified_ms.has_value());
    EXPECT_EQ(by_listing.modified_ms, by_path.modified_ms) << path;
    // Comparing the written form covers every field that is written, not just the time.
    EXPECT_EQ(*records::write_item(by_listing), *records::write_item(by_path)) << path;
  }
}

TEST(MakeItem, IdUsesKindTextOfEveryKind) {
  const std::filesystem::path p = "/nowhere/x";
  EXPECT_EQ(make_item(records::ItemKind::World, p, "/", "s").id, "world:/nowhere/x");
  EXPECT_EQ(make_item(records::ItemKind::ResourcePack, p, "/", "s").id, "resource_pack:/nowhere/x");
  EXPECT_EQ(make_item(records::ItemKind::ShaderPack, p, "/", "s").id, "shader_pack:/nowhere/x");
  EXPECT_EQ(make_item(records::ItemKind::DataPack, p, "/", "s").id, "data_pack:/nowhere/x");
  // A path that does not exist simply has no time.
  EXPECT_FALSE(make_item(records::ItemKind::World, p, "/", "s").modified_ms);
}

TEST(MakeItem, TimeBefore1970IsAbsent) {
  TempDir dir;
  const std::filesystem::path folder = dir.mkdir("old-world");
  // One day before the epoch. Zero itself is a valid time, so the second half checks that it is
  // kept as 0 and not taken for absent.
  set_mtime(folder, -86400, 0);
  EXPECT_FALSE(make_item(records::ItemKind::World, folder, dir.path(), "s").modified_ms);
  set_mtime(folder, 0, 0);
  EXPECT_EQ(make_item(records::ItemKind::World, folder, dir.path(), "s").modified_ms, 0);
}

TEST(MakeItem, TimeOfALinkIsItsOwn) {
  TempDir dir;
  const std::filesystem::path target = dir.write("target.jar", "x");
  const std::filesystem::path link = dir.path() / "link.jar";
  std::filesystem::create_symlink(target, link);
  set_mtime(target, 2000, 0);
  // Following the link here would overwrite the target's time. The link's 1000 seconds must come
  // out as 1000000 ms; 2000000 would mean the target was read.
  set_mtime(link, 1000, 0, /*follow=*/false);
  EXPECT_EQ(make_item(records::ItemKind::Mod, link, dir.path(), "s").modified_ms, 1000000);
}

// A trailing slash is ignored. Paths ending in no usable name, "/" and "/a/..", fall back to the
// whole path. A byte that is not valid UTF-8 becomes U+FFFD, written EF BF BD.
TEST(MakeItem, NameOfUnusualPaths) {
  EXPECT_EQ(item_name("/"), "/");
  EXPECT_EQ(item_name("/a/b/"), "b");
  EXPECT_EQ(item_name("/a/.."), "/a/..");
  EXPECT_EQ(item_name(std::filesystem::path("/a/bad\xFFname")), "bad\xEF\xBF\xBDname");
}

}  // namespace
}  // namespace larkspan::scanner
