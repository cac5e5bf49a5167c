// Opening packs and mods as metadata sources and reading single entries within caps and budgets.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "content/archive_check.hpp"
#include "content/metadata_source.hpp"
#include "support/temp_dir.hpp"
#include "support/testdata.hpp"
#include "support/zip_writer.hpp"

namespace larkspan::content {
namespace {

using testing::TempDir;
using testing::ZipEntrySpec;
using testing::ZipWriter;

// Opens packs as archives or folders, reads entries by name and checks what is returned, refused
// and charged. check_archive turns a path into a MetadataSource and archive_of does so for an
// archive built in memory; read_archive_entry then answers with the bytes, with an empty optional
// for an absent entry, or with an error. The budget belongs to the source and is shared by its
// reads: a successful read takes off the bytes returned, while absent and refused entries cost
// nothing. Several tests run the same expectations on an archive and a folder.
constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * 1024;

// The fixed seed gives the same bytes on every run. They hardly compress, which the tests of size
// limits rely on.
std::string random_bytes(size_t length) {
  std::mt19937 generator(7);
  std::string bytes(length, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(generator() & 0xFF);
  }
  return bytes;
}

// A function that returns a value cannot use ASSERT_TRUE, and there is no source to return after a
// failure. So the reason is recorded first and the process then ends.
MetadataSource open_ok(const std::filesystem::path& path, uint64_t budget) {
  Result<MetadataSource> source = check_archive(path, budget);
  if (!source) {
    ADD_FAILURE() << "check_archive failed: " << source.error().chain();
    std::abort();
  }
  return std::move(source).value();
}

MetadataSource archive_of(const ZipWriter& zip, uint64_t budget) {
  Result<ZipArchive> archive = check_zip_structure(memory_input(zip.build()));
  if (!archive) {
    ADD_FAILURE() << archive.error().chain();
    std::abort();
  }
  return MetadataSource::archive(std::move(archive).value(), budget);
}

// An absent entry is a successful read and gives "<read>" too, so this helper cannot tell absent
// from present; tests that need the difference look at the optional.
std::string read_error(MetadataSource& source, std::string_view name, uint64_t cap) {
  Result<std::optional<std::string>> read = read_archive_entry(source, name, cap);
  return read ? std::string("<read>") : read.error().message();
}

TEST(ArchiveSource, OpensFilesFoldersAndRefusesTheRest) {
  TempDir dir;
  ZipWriter zip;
  zip.add("pack.mcmeta", "{\"pack\":{}}", true);
  const auto archive_path = dir.write("pack.zip", zip.build());
  const auto folder_path = dir.mkdir("folder pack");

  MetadataSource archive = open_ok(archive_path, kMiB);
  EXPECT_TRUE(archive.is_archive());
  ASSERT_NE(archive.zip(), nullptr);
  EXPECT_NE(archive.zip()->find("pack.mcmeta"), nullptr);
  EXPECT_EQ(archive.budget(), kMiB);

  MetadataSource folder = open_ok(folder_path, 5);
  EXPECT_TRUE(folder.is_folder());
  ASSERT_NE(folder.folder_path(), nullptr);
  EXPECT_EQ(*folder.folder_path(), std::filesystem::canonical(folder_path));

  // A FIFO must be refused without blocking; so is a socket-like or device entry.
  const auto fifo = dir.path() / "fifo.zip";
  // Opening a FIFO for reading normally waits for a writer, and none comes here, so a blocking
  // open would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Result<MetadataSource> fifo_source = check_archive(fifo, kMiB);
  ASSERT_FALSE(fifo_source);
  EXPECT_EQ(fifo_source.error().message(), archive_text::kNotFileOrFolder);

  // A link is refused by the link guard, whatever it points to.
  std::filesystem::create_symlink(archive_path, dir.path() / "link.zip");
  Result<MetadataSource> link = check_archive(dir.path() / "link.zip", kMiB);
  ASSERT_FALSE(link);
  // With start position 0, rfind can match only at the very beginning, so this tests the prefix
  // and leaves the rest of the message open.
  EXPECT_EQ(link.error().message().rfind("默认不跟随符号链接或重解析点：", 0), 0u) << link.error().message();

  EXPECT_FALSE(check_archive(dir.path() / "missing.zip", kMiB));

  // One byte less than the smallest end record: the file opens, and the structure check refuses
  // it.
  const auto short_file = dir.write("short.jar", std::string(21, 'x'));
  Result<MetadataSource> refused = check_archive(short_file, kMiB);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), archive_text::kEndMissing);
}

TEST(ArchiveSource, UnsafeRequestedNamesTouchNothing) {
  ZipWriter zip;
  zip.add("pack.mcmeta", "{}");
  MetadataSource source = archive_of(zip, kMiB);
  // Requested names are judged as written and not tidied first: "./pack.mcmeta" and
  // "a/../pack.mcmeta" would lead to the existing entry and are refused all the same. "dir/" may
  // stand in an archive as an entry name but cannot be asked for.
  for (const std::string& name : {std::string(), std::string("dir/"), std::string("./pack.mcmeta"),
                                  std::string(1025, 'a'), std::string("/pack.mcmeta"), std::string("a\\b"),
                                  std::string("C:pack"), std::string("a/../pack.mcmeta"), std::string("x\0y", 3)}) {
    EXPECT_EQ(read_error(source, name, kMiB), archive_text::kUnsafeRequest) << name;
  }
  EXPECT_EQ(source.budget(), kMiB);
}

TEST(ArchiveSource, MissingEntriesAreAbsentAndFree) {
  TempDir dir;
  dir.write("folder/pack.mcmeta", "{}");
  dir.write("folder/file", "x");
  ZipWriter zip;
  zip.add("pack.mcmeta", "{}");
  std::vector<MetadataSource> sources;
  sources.push_back(archive_of(zip, 100));
  sources.push_back(open_ok(dir.path() / "folder", 100));
  for (MetadataSource& source : sources) {
    // PACK.MCMETA differs only in case. The last name asks for a child of a plain file, which the
    // system reports as not a directory; that counts as absent and not as an error.
    for (const char* name : {"fabric.mod.json", "PACK.MCMETA", "sub/dir/x", "file/below-a-file"}) {
      Result<std::optional<std::string>> read = read_archive_entry(source, name, kMiB);
      ASSERT_TRUE(read) << name << ": " << read.error().chain();
      EXPECT_FALSE(read->has_value()) << name;
    }
    EXPECT_EQ(source.budget(), 100u);
    Result<std::optional<std::string>> read = read_archive_entry(source, "pack.mcmeta", kMiB);
    ASSERT_TRUE(read && read->has_value());
    EXPECT_EQ(**read, "{}");
    // Only the returned bytes are charged: 100 - 2 = 98, after four lookups that cost nothing.
    EXPECT_EQ(source.budget(), 98u);
  }
}

TEST(ArchiveSource, BudgetIsSharedByAllReads) {
  TempDir dir;
  // Each entry fits the 1 MiB budget alone, but 700 + 400 KiB do not, so the second read depends
  // on what the first has used.
  const std::string first = random_bytes(700 * kKiB);
  const std::string second = random_bytes(400 * kKiB);
  dir.write("folder/first.bin", first);
  dir.write("folder/second.bin", second);
  dir.write("folder/empty", "");
  ZipWriter zip;
  zip.add("first.bin", first, true).add("second.bin", second).add("empty", "");

  std::vector<MetadataSource> sources;
  sources.push_back(archive_of(zip, kMiB));
  sources.push_back(open_ok(dir.path() / "folder", kMiB));
  for (MetadataSource& source : sources) {
    Result<std::optional<std::string>> read = read_archive_entry(source, "first.bin", kMiB);
    ASSERT_TRUE(read && read->has_value()) << (read ? "" : read.error().chain());
    EXPECT_EQ(**read, first);
    EXPECT_EQ(source.budget(), 324 * kKiB);

    // The effective cap is 324 KiB: the 400 KiB entry fails and the budget stays.
    const std::string refused = read_error(source, "second.bin", kMiB);
    // Both kinds of source refuse at the same limit but with different texts; for a folder only
    // the start of the message is compared.
    if (source.is_archive()) {
      EXPECT_EQ(refused, archive_text::kOverCap);
    } else {
      EXPECT_EQ(refused.rfind("文件超出元数据读取上限", 0), 0u) << refused;
    }
    EXPECT_EQ(source.budget(), 324 * kKiB);

    // Spending more than the 324 KiB left stops at 0 and does not wrap around to a huge budget.
    source.spend(kMiB);
    EXPECT_EQ(source.budget(), 0u);
    // An empty entry needs no bytes, so it can be read with nothing left. The answer is a present
    // but empty string, which differs from an absent entry.
    Result<std::optional<std::string>> empty = read_archive_entry(source, "empty", kMiB);
    ASSERT_TRUE(empty && empty->has_value());
    EXPECT_TRUE((*empty)->empty());
  }
}

TEST(ArchiveSource, DeclaredSizesAreTestedBeforeInflating) {
  const std::string incompressible = random_bytes(100000);
  ZipWriter zip;
  // Its declared compressed size still ends inside the archive's data, thanks to the entries after it.
  zip.add(ZipEntrySpec{.name = "compressed-big", .data = "x", .compressed_size = 100000 + 65537});
  zip.add("fits.bin", incompressible, true);  // compressed slightly above the cap, inflates to the cap
  // Together with fits.bin this puts about 170000 bytes behind the first entry, enough to cover
  // its declared 165537.
  zip.add("padding", random_bytes(70000));
  // One byte over the cap of 100000, declared for a single byte of data, so only the declared size
  // can cause the refusal.
  zip.add(ZipEntrySpec{.name = "declared-big", .data = "x", .uncompressed_size = 100001});
  // A bomb that declares 10 bytes but inflates to 2 MiB: cut off after cap + 1 bytes.
  zip.add(ZipEntrySpec{.name = "bomb", .data = std::string(2 * kMiB, '\0'), .deflate = true, .uncompressed_size = 10});
  MetadataSource source = archive_of(zip, 10 * kMiB);
  // Guards the test itself: if the random bytes did compress below the cap, reading fits.bin would
  // no longer show that a larger compressed size is tolerated.
  ASSERT_GT(source.zip()->find("fits.bin")->compressed_size, 100000u);

  Result<std::optional<std::string>> fits = read_archive_entry(source, "fits.bin", 100000);
  ASSERT_TRUE(fits && fits->has_value()) << (fits ? "" : fits.error().chain());
  EXPECT_EQ(**fits, incompressible);
  EXPECT_EQ(read_error(source, "declared-big", 100000), archive_text::kOverCap);
  EXPECT_EQ(read_error(source, "compressed-big", 100000), archive_text::kOverCap);
  // The declared 10 bytes pass the test of sizes, so only counting the bytes as they are inflated
  // can stop this entry at 1 MiB.
  EXPECT_EQ(read_error(source, "bomb", kMiB), archive_text::kOverCap);
  // The three refusals are free; only the 100000 bytes of fits.bin are gone.
  EXPECT_EQ(source.budget(), 10 * kMiB - 100000);
}

TEST(ArchiveSource, DamagedContent) {
  const std::string text = "{\"pack\":{\"pack_format\":15}}";
  const std::string deflated_bomb(64 * kKiB, 'a');
  ZipWriter zip;
  zip.add(ZipEntrySpec{.name = "bad-crc", .data = text, .crc = 1234});
  zip.add(ZipEntrySpec{.name = "bad-crc-deflated", .data = text, .deflate = true, .crc = 1234});
  // Declares one byte more than is stored, so the data ends before the promised size is reached.
  zip.add(ZipEntrySpec{.name = "short-stored", .data = text, .uncompressed_size = text.size() + 1});
  // Random data deflates to about its own 5000 bytes, so a declared 100 breaks the stream off in
  // the middle.
  zip.add(ZipEntrySpec{.name = "truncated", .data = random_bytes(5000), .deflate = true, .compressed_size = 100});
  // Method 8 is deflate. In a byte of all ones the block type bits are 11, a reserved value, so
  // the stream fails at its first block.
  zip.add(ZipEntrySpec{.name = "not-deflate", .data = "\xff\xff\xff\xff", .method = 8});
  // Method 12 is bzip2 in the ZIP format. The text behind it is intact, so the refusal concerns
  // the method and says unreadable, not damaged.
  zip.add(ZipEntrySpec{.name = "bzip2", .data = text, .method = 12});
  zip.add("good", text, true);
  MetadataSource source = archive_of(zip, kMiB);

  for (const char* name : {"bad-crc", "bad-crc-deflated", "short-stored", "truncated", "not-deflate"}) {
    Result<std::optional<std::string>> read = read_archive_entry(source, name, kMiB);
    ASSERT_FALSE(read) << name;
    EXPECT_EQ(read.error().message(), archive_text::kContentDamaged) << name;
    EXPECT_NE(read.error().cause(), nullptr) << name;
  }
  Result<std::optional<std::string>> bzip2 = read_archive_entry(source, "bzip2", kMiB);
  ASSERT_FALSE(bzip2);
  EXPECT_EQ(bzip2.error().message(), archive_text::kEntryUnreadable);
  EXPECT_NE(bzip2.error().chain().find("compression method 12"), std::string::npos);
  // A checksum can only be judged after the data has been read, yet those failed reads are not
  // charged either.
  EXPECT_EQ(source.budget(), kMiB);

  // A damaged entry does not spoil the source: the next good one still reads.
  Result<std::optional<std::string>> good = read_archive_entry(source, "good", kMiB);
  ASSERT_TRUE(good && good->has_value());
  EXPECT_EQ(**good, text);
}

TEST(ArchiveSource, BadLocalHeader) {
  ZipWriter zip;
  zip.add("a", "hello");
  std::string bytes = zip.build();
  // The bytes start with the first local header, PK\x03\x04, and this overwrites its K. The
  // structure check passes all the same, since the central directory is untouched; the damage
  // shows only when the entry is read.
  bytes[1] = 'X';  // the local header's signature
  Result<ZipArchive> archive = check_zip_structure(memory_input(bytes));
  ASSERT_TRUE(archive);
  MetadataSource source = MetadataSource::archive(std::move(archive).value(), kMiB);
  Result<std::optional<std::string>> read = read_archive_entry(source, "a", kMiB);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), archive_text::kEntryUnreadable);
}

TEST(ArchiveSource, Zip64ArchiveReads) {
  ZipWriter zip;
  zip.zip64 = true;
  // Uses ZIP64 in both places at once: the archive's end records and the sizes in this entry's
  // extra field.
  zip.add(ZipEntrySpec{.name = "fabric.mod.json", .data = "{\"id\":\"x\"}", .deflate = true, .zip64_sizes = true});
  MetadataSource source = archive_of(zip, kMiB);
  Result<std::optional<std::string>> read = read_archive_entry(source, "fabric.mod.json", kMiB);
  ASSERT_TRUE(read && read->has_value()) << (read ? "" : read.error().chain());
  EXPECT_EQ(**read, "{\"id\":\"x\"}");
}

TEST(ArchiveSource, FolderEntriesStayInsideAndNeverBlock) {
  TempDir dir;
  dir.write("pack/sub/dir/x.json", "nested");
  dir.write("outside.txt", "secret");
  // This link leads out of the pack, and the one below leads back into it. Both are refused, so
  // following a link is what counts and not where it ends.
  std::filesystem::create_symlink(dir.path() / "outside.txt", dir.path() / "pack" / "link.txt");
  std::filesystem::create_directory_symlink(dir.path() / "pack" / "sub", dir.path() / "pack" / "linkdir");
  ASSERT_EQ(::mkfifo((dir.path() / "pack" / "pack.mcmeta").c_str(), 0600), 0);
  dir.mkdir("pack/folder.json");
  MetadataSource source = open_ok(dir.path() / "pack", kMiB);

  // The doubled slash reads as one, in line with "a//b" being accepted as an entry name.
  Result<std::optional<std::string>> nested = read_archive_entry(source, "sub//dir/x.json", kMiB);
  ASSERT_TRUE(nested && nested->has_value()) << (nested ? "" : nested.error().chain());
  EXPECT_EQ(**nested, "nested");

  // All four exist in some form, so the answer has to be an error and not the empty optional that
  // a missing name gives.
  for (const char* name : {"link.txt", "linkdir/dir/x.json", "pack.mcmeta", "folder.json"}) {
    Result<std::optional<std::string>> read = read_archive_entry(source, name, kMiB);
    EXPECT_FALSE(read) << name;
  }
  // The 6 bytes of "nested" are the whole charge; the four refusals added nothing.
  EXPECT_EQ(source.budget(), kMiB - 6);
}

TEST(ArchiveSource, FolderRemovedAfterOpeningHasNoEntries) {
  TempDir dir;
  dir.write("gone/pack.mcmeta", "{}");
  MetadataSource source = open_ok(dir.path() / "gone", kMiB);
  // The source already exists when its folder disappears. A read then answers absent and not with
  // an error.
  std::filesystem::remove_all(dir.path() / "gone");
  Result<std::optional<std::string>> read = read_archive_entry(source, "pack.mcmeta", kMiB);
  ASSERT_TRUE(read) << read.error().chain();
  EXPECT_FALSE(read->has_value());
}

TEST(ArchiveSource, RealPackAndModArchives) {
  // The macro's second argument names the variable that holds the path for the lines below.
  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata/ResourcePackParse/test_resource_pack_idk.zip", pack);
  MetadataSource source = open_ok(pack, 4 * kMiB);
  Result<std::optional<std::string>> mcmeta = read_archive_entry(source, "pack.mcmeta", kMiB);
  ASSERT_TRUE(mcmeta && mcmeta->has_value()) << (mcmeta ? "" : mcmeta.error().chain());
  EXPECT_NE((*mcmeta)->find("\"pack_format\": 3"), std::string::npos) << **mcmeta;
  EXPECT_NE((*mcmeta)->find("feijão com arroz"), std::string::npos);
  EXPECT_EQ(source.zip()->entries().size(), 5u);
  // Directory records count as entries and are found under their name with the closing slash.
  EXPECT_NE(source.zip()->find("assets/minecraft/textures/"), nullptr);

  LARKSPAN_REQUIRE_TESTDATA("fabric-loader/src/test/resources/testing/discovery/dummyFabricMod.jar", mod);
  MetadataSource jar = open_ok(mod, 4 * kMiB);
  Result<std::optional<std::string>> descriptor = read_archive_entry(jar, "fabric.mod.json", kMiB);
  ASSERT_TRUE(descriptor && descriptor->has_value());
  EXPECT_NE((*descriptor)->find("\"dummy\""), std::string::npos);
  // The charge is the length of the text returned, whatever the entry's compressed size.
  EXPECT_EQ(jar.budget(), 4 * kMiB - (*descriptor)->size());

  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata/DataPackParse/test_data_pack_boogaloo.zip", datapack);
  MetadataSource data = open_ok(datapack, kMiB);
  EXPECT_NE(data.zip()->find("data/dummy/tags/item/foo_proof/bar.json"), nullptr);

  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata/ResourcePackParse/supercoolmod.jar", not_zip);
  // The name ends in .jar, but the bytes decide: without an end record the file is refused.
  Result<MetadataSource> refused = check_archive(not_zip, kMiB);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), archive_text::kEndMissing);
}

TEST(ArchiveSource, RealFolderPack) {
  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata/DataPackParse/another_test_folder", folder);
  MetadataSource source = open_ok(folder, kMiB);
  Result<std::optional<std::string>> mcmeta = read_archive_entry(source, "pack.mcmeta", kMiB);
  ASSERT_TRUE(mcmeta && mcmeta->has_value());
  EXPECT_NE((*mcmeta)->find("leaves on the tree"), std::string::npos);
  // The same entry name is looked up in the data pack archive of the test above, so callers can
  // use one form of name for archives and folders.
  Result<std::optional<std::string>> tag = read_archive_entry(source, "data/dummy/tags/item/foo_proof/bar.json", kMiB);
  ASSERT_TRUE(tag && tag->has_value());
}

}  // namespace
}  // namespace larkspan::content
