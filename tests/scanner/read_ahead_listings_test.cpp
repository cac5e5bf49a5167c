// Discovery takes the listings of the folders directly in a source from the run's read-ahead: what
// it gets must be what it would have listed itself, issues included.

#include "scanner/read_ahead_listings.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "paths/paths.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::scanner {
namespace {

using larkspan::testing::TempDir;

// Lists the same folder through the read-ahead and directly, then compares entry by entry. The
// folder mixes files, a subfolder, a pipe, links and a name that is not UTF-8, so any difference
// in skipping, naming or order shows.
TEST(ReadAheadListings, AFolderInASourceBeingReadListsAsDiscoveryWouldListIt) {
  TempDir dir;
  const std::filesystem::path base = std::filesystem::canonical(dir.path());
  dir.write("mods/b.jar", "bb");
  dir.write("mods/A.jar", "aaaa");
  dir.write("mods/\xff-not-utf8.jar", "c");
  dir.mkdir("mods/folder");
  std::filesystem::create_symlink(base / "mods/b.jar", base / "mods/link.jar");
  std::filesystem::create_directory_symlink(base / "mods/folder", base / "mods/folder-link");
  ASSERT_EQ(::mkfifo((base / "mods/pipe").c_str(), 0600), 0);
  // UTIME_OMIT leaves the access time alone; only the modification time is set, to 1700000000.123
  // s.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (base / "mods/A.jar").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  dir.write("file.txt", "x");

  ListingPool pool(2, nullptr);
  ReadAheadListings listings(pool);
  Result<platform::DirHandle> source = paths::open_dir_checked(base);
  ASSERT_TRUE(source.ok());
  // Must come before the handle is moved into the pool below.
  Result<platform::FileStat> stat = source->stat_self();
  ASSERT_TRUE(stat.ok());
  // Registers the running read under the source's path, which is how the lookup for `mods` finds
  // it.
  listings.add(base, pool.read_ahead(std::move(*source), *stat));

  std::vector<std::string> ahead_issues;
  std::vector<std::string> own_issues;
  const std::optional<Listing> ahead = listings.listing(base / "mods", ahead_issues);
  const Listing own = list_entries(base / "mods", own_issues);
  ASSERT_TRUE(ahead.has_value());
  EXPECT_TRUE(ahead->readable);
  EXPECT_EQ(ahead_issues, own_issues);
  // One for the file link and one for the folder link; equal lists alone could both be empty.
  EXPECT_EQ(ahead_issues.size(), 2u);
  // Fatal, because the loop indexes both lists by the same position.
  ASSERT_EQ(ahead->entries.size(), own.entries.size());
  for (std::size_t i = 0; i < own.entries.size(); ++i) {
    const ListedEntry& a = ahead->entries[i];
    const ListedEntry& o = own.entries[i];
    EXPECT_EQ(a.path, o.path);
    EXPECT_EQ(a.name, o.name);
    EXPECT_EQ(a.stat.type, o.stat.type) << o.name;
    EXPECT_EQ(a.stat.size, o.stat.size) << o.name;
    EXPECT_EQ(a.stat.mtime_ms, o.stat.mtime_ms) << o.name;
  }
  // The front entry is A.jar, since upper case sorts first. This ties the compared times to a
  // known value.
  EXPECT_EQ(own.entries.front().stat.mtime_ms, std::optional<int64_t>(1700000000123));

  // Only a folder directly in a source being read is offered; the rest is listed by discovery.
  std::vector<std::string> issues;
  // In turn: a folder two levels down, a name that does not exist, a plain file, and a path that
  // leads out of the source.
  for (const std::filesystem::path& other : {base / "mods/folder", base / "missing", base / "file.txt", base / ".."}) {
    EXPECT_FALSE(listings.listing(other, issues).has_value()) << other;
  }
  // Declining must stay silent, or a problem would be reported again when discovery lists the
  // folder itself.
  EXPECT_TRUE(issues.empty());
}

}  // namespace
}  // namespace larkspan::scanner
