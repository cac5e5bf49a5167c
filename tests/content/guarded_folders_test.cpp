// Items read through the handle of their folder, guarded and opened once per folder.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "content/guarded_folders.hpp"
#include "content/metadata_reading.hpp"
#include "support/plain_user.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"

namespace larkspan::content {
namespace {

using records::ItemKind;
namespace fs = std::filesystem;

// The description goes into the JSON unescaped, so it must hold no quotes or backslashes.
std::string pack_zip(const std::string& description) {
  testing::ZipWriter zip;
  zip.add("pack.mcmeta", R"({"pack":{"pack_format":15,"description":")" + description + R"("}})");
  return zip.build();
}

// gtest builds a new fixture for each test, so no folder is held yet when a test starts. folders_
// is declared after dir_ and is therefore destroyed first, before the temporary folder goes.
class GuardedFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("packs/a.zip", pack_zip("A"));
    dir_.write("packs/b.zip", pack_zip("B"));
    dir_.write("packs/folder/pack.mcmeta", R"({"pack":{"pack_format":15,"description":"F"}})");
    fs::create_symlink(packs() / "a.zip", packs() / "link.zip");
    fs::create_directory_symlink(packs(), base() / "packs-link");
  }
  // Resolved so that the paths hold no links but the ones SetUp makes. A linked temporary root
  // would otherwise turn the plain entries into paths that are not held, as with packs-link.
  fs::path base() const { return fs::canonical(dir_.path()); }
  fs::path packs() const { return base() / "packs"; }

  testing::TempDir dir_;
  GuardedFolders folders_;
};

TEST_F(GuardedFoldersTest, OnlyPlainEntriesOfGuardedFoldersAreHeld) {
  struct Case {
    std::string path;
    std::optional<platform::EntryType> type;  // absent: not held, the path takes its own way
  };
  const std::string p = packs().string();
  const Case cases[] = {
      {p + "/a.zip", platform::EntryType::File},
      {p + "/folder", platform::EntryType::Directory},
      {p + "/link.zip", std::nullopt},
      {p + "/missing.zip", std::nullopt},
      {p + "/.", std::nullopt},
      {p + "/..", std::nullopt},
      {p + "/", std::nullopt},
      {base().string() + "/packs-link/a.zip", std::nullopt},
      {"packs/a.zip", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<GuardedEntry> entry = folders_.entry(c.path);
    // A mismatch ends the test here, so *c.type below is read only when it has a value.
    ASSERT_EQ(entry.has_value(), c.type.has_value()) << c.path;
    if (!entry) continue;
    EXPECT_EQ(entry->stat.type, *c.type) << c.path;
    EXPECT_EQ(entry->canonical(), fs::path(c.path)) << c.path;
  }
}

TEST_F(GuardedFoldersTest, ReadingsAreTheSameThroughTheFolder) {
  for (const char* name : {"a.zip", "folder", "link.zip", "missing.zip"}) {
    const MetadataReading direct = read_file_metadata(packs() / name, ItemKind::ResourcePack);
    const MetadataReading held = read_file_metadata(packs() / name, ItemKind::ResourcePack, &folders_);
    EXPECT_EQ(held.status, direct.status) << name;
    EXPECT_EQ(held.metadata.description, direct.metadata.description) << name;
  }
  // The comparisons above would also pass if both ways failed alike, so one reading is checked
  // against its real content.
  EXPECT_EQ(read_file_metadata(packs() / "folder", ItemKind::ResourcePack, &folders_).metadata.description, "F");
}

// Once the folder is held, its archives are opened through its handle: the folder is not opened
// again, so losing its read permission in between does not stop the reads.
TEST_F(GuardedFoldersTest, ArchivesOfAHeldFolderAreReadThroughItsHandle) {
  ASSERT_TRUE(folders_.entry(packs() / "a.zip"));
  // Mode 0100 leaves the owner search permission alone: names inside can still be reached, but the
  // folder cannot be opened for reading. Root would get past this, which is why the reads run as a
  // plain user.
  ASSERT_EQ(::chmod(packs().c_str(), 0100), 0);
  std::optional<MetadataReading> held;
  // Starts as an error, so that the message check at the end fails if the block did not run.
  Result<MetadataSource> direct = Error("not run");
  ASSERT_TRUE(testing::run_as_plain_user([&] {
    // b.zip, not the a.zip asked for above, shows that the folder is what is held and not just one
    // entry.
    held = read_file_metadata(packs() / "b.zip", ItemKind::ResourcePack, &folders_);
    direct = check_archive(packs() / "b.zip", kItemMetadataBudget);
  }));
  ::chmod(packs().c_str(), 0700);
  EXPECT_EQ(held->metadata.description, "B");
  ASSERT_FALSE(direct.ok());
  EXPECT_EQ(direct.error().message(), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace larkspan::content
