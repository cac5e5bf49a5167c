/*
 * Builds small ZIP archives in a temporary folder and checks what the metadata functions read from
 * them. A test fills a ZipWriter, the fixture writes it to disk, and the path goes to the function
 * under test. Descriptors and icons are separate steps: a reading or refresh gives the texts and
 * the name of the icon entry, and read_archive_icon later opens the archive again for the image
 * bytes. Problems with a single descriptor end up in the status text, while a damaged archive
 * makes the data pack test return an error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "content/metadata_reading.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"

namespace larkspan::content {
namespace {

using records::ItemKind;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

std::string png(uint32_t width, uint32_t height) {
  // The eight-byte signature, the IHDR length of 13 and the chunk name make 16 bytes; the count is
  // explicit because the literal holds zero bytes. Width and height follow, highest byte first.
  // The rest is zero filling, so this is a header to measure and not an image that can be decoded.
  // Different sizes give different bytes, which lets the tests tell icons apart.
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
  bytes.resize(64, '\0');
  return bytes;
}

class ArchiveMetadata : public ::testing::Test {
 protected:
  // Returns the path of the written file, so a call can stand directly inside the reading call.
  fs::path zip(const std::string& name, const testing::ZipWriter& writer) { return dir_.write(name, writer.build()); }
  testing::TempDir dir_;
};

TEST_F(ArchiveMetadata, PackIconEntryIsCaseSensitive) {
  testing::ZipWriter lower;
  lower.add("pack.mcmeta", R"({"pack":{"pack_format":15,"description":"A"}})", true).add("pack.png", png(16, 16));
  MetadataReading reading = read_file_metadata(zip("lower.zip", lower), ItemKind::ResourcePack);
  EXPECT_EQ(reading.metadata.preview_entry, "pack.png");
  EXPECT_EQ(reading.status, "已读取 pack.mcmeta");

  testing::ZipWriter upper;
  upper.add("pack.mcmeta", R"({"pack":{"pack_format":15}})").add("PACK.PNG", png(16, 16));
  EXPECT_EQ(read_file_metadata(zip("upper.zip", upper), ItemKind::ResourcePack).metadata.preview_entry, std::nullopt);

  // An archive item keeps no icon path; its icon is read on demand.
  records::Item item;
  item.kind = ItemKind::ResourcePack;
  item.path = dir_.path() / "lower.zip";
  refresh_item_metadata(item);
  EXPECT_EQ(item.icon, std::nullopt);
  EXPECT_EQ(item.content->preview_entry, "pack.png");
  // The entry name is not passed in: the icon is found again from the path and the kind.
  EXPECT_EQ(read_archive_icon(item.path, item.kind), png(16, 16));
}

// The reading hands back the metadata of the file it read, read through the descriptor it read from,
// so that a refresh need not look at the file again; only an archive that was opened and passed the
// check has one. Through the run's held folders it is the same.
TEST_F(ArchiveMetadata, ReadingKeepsTheMetadataOfTheArchiveItOpened) {
  testing::ZipWriter pack;
  pack.add("pack.mcmeta", R"({"pack":{"pack_format":15}})");
  const fs::path archive = zip("p.zip", pack);
  dir_.write("folder/pack.mcmeta", R"({"pack":{"pack_format":15}})");
  const fs::path damaged = dir_.write("damaged.zip", "not an archive");
  std::filesystem::create_symlink(archive, dir_.path() / "link.zip");
  struct stat st {};
  // Taken by path and independently of the code under test, as the reference for the size and
  // inode below.
  ASSERT_EQ(::stat(archive.c_str(), &st), 0);

  GuardedFolders folders;
  // The null pointer stands for reading without held folders. The cast gives both list elements
  // the same type, without which the loop could not deduce one.
  for (GuardedFolders* through : {static_cast<GuardedFolders*>(nullptr), &folders}) {
    const MetadataReading read = read_file_metadata(archive, ItemKind::ResourcePack, through);
    ASSERT_TRUE(read.opened_file.has_value());
    EXPECT_EQ(read.opened_file->type, platform::EntryType::File);
    EXPECT_EQ(read.opened_file->size, static_cast<uint64_t>(st.st_size));
    // The inode ties the result to this very file; another file could have the same size.
    EXPECT_EQ(read.opened_file->ino, static_cast<uint64_t>(st.st_ino));

    records::Item item;
    item.kind = ItemKind::ResourcePack;
    item.path = archive;
    const std::optional<platform::FileStat> returned = refresh_item_metadata(item, through);
    ASSERT_TRUE(returned.has_value());
    EXPECT_EQ(returned->size, static_cast<uint64_t>(st.st_size));

    // The folder is a valid pack but not an archive, and the link leads to a good archive but is
    // not followed. Neither counts as an opened archive, just like the damaged and the missing
    // file.
    for (const fs::path& none : {dir_.path() / "folder", damaged, dir_.path() / "link.zip", dir_.path() / "missing.zip"}) {
      EXPECT_FALSE(read_file_metadata(none, ItemKind::ResourcePack, through).opened_file.has_value()) << none;
      item.path = none;
      EXPECT_FALSE(refresh_item_metadata(item, through).has_value()) << none;
    }
  }
}

TEST_F(ArchiveMetadata, ModIconFromDescriptor) {
  testing::ZipWriter jar;
  jar.add("fabric.mod.json", R"({"id":"m","version":"1","icon":{"64":"assets/m/64.png","128":"assets/m/128.png"}})", true)
      .add("assets/m/128.png", png(128, 128), true)
      .add("assets/m/64.png", png(64, 64));
  // The larger icon wins although the 64 one is listed first in the descriptor.
  EXPECT_EQ(read_archive_icon(zip("m.jar", jar), ItemKind::Mod), png(128, 128));

  testing::ZipWriter too_big;
  // 1025 by 1 is far fewer pixels than the 128 by 128 accepted above, so one long side is enough
  // for a refusal.
  too_big.add("pack.png", png(1025, 1));
  EXPECT_EQ(read_archive_icon(zip("big.zip", too_big), ItemKind::ResourcePack), std::nullopt);

  testing::ZipWriter missing;
  // The descriptor names an entry that the archive lacks; that gives no icon rather than an error.
  missing.add("fabric.mod.json", R"({"id":"m","version":"1","icon":"nope.png"})");
  EXPECT_EQ(read_archive_icon(zip("missing.jar", missing), ItemKind::Mod), std::nullopt);
}

TEST_F(ArchiveMetadata, DataPackTestOnArchives) {
  testing::ZipWriter yes;
  yes.add("pack.mcmeta", "{}").add("data/ns/tags/x.json", "{}");
  testing::ZipWriter no_data;
  no_data.add("pack.mcmeta", "{}").add("assets/x", "");
  testing::ZipWriter no_mcmeta;
  no_mcmeta.add("data/x", "");
  // Both pack.mcmeta and something under data/ are needed. An archive without one of them is a
  // successful answer of false, which value() relies on here.
  EXPECT_EQ(read_pack_mcmeta(zip("yes.zip", yes)).value(), true);
  EXPECT_EQ(read_pack_mcmeta(zip("no_data.zip", no_data)).value(), false);
  EXPECT_EQ(read_pack_mcmeta(zip("no_mcmeta.zip", no_mcmeta)).value(), false);

  testing::ZipWriter trailing;
  trailing.add("pack.mcmeta", "{}").add("data/x", "");
  // Without the extra bytes this archive would pass as a data pack, so the error comes from them
  // alone. Damage is reported as an error and so stays distinct from a plain false.
  trailing.trailing = "junk";
  Result<bool> damaged = read_pack_mcmeta(zip("trailing.zip", trailing));
  ASSERT_FALSE(damaged.ok());
  EXPECT_EQ(damaged.error().message(), "ZIP 末尾记录损坏或包含尾随数据");
}

TEST_F(ArchiveMetadata, DescriptorOverItsCapIsANote) {
  testing::ZipWriter jar;
  // One byte over the cap. The other descriptor is still read and supplies the id and loader, and
  // the refused one is noted after it in the status.
  jar.add("fabric.mod.json", std::string(kDescriptorCap + 1, ' '), true)
      .add("META-INF/neoforge.mods.toml", "[[mods]]\nmodId=\"n\"\nversion=\"2\"\n");
  MetadataReading reading = read_file_metadata(zip("cap.jar", jar), ItemKind::Mod);
  EXPECT_EQ(reading.status, "已读取 META-INF/neoforge.mods.toml；fabric.mod.json 不可读取：元信息或图标超出读取上限");
  EXPECT_EQ(reading.metadata.loaders, Lines{"NeoForge"});
  EXPECT_EQ(reading.metadata.declared_id, "n");
}

TEST_F(ArchiveMetadata, DescriptorsShareTheBudget) {
  // Four descriptors of 1 MiB each fill the 4 MiB budget exactly; all of them are read.
  const auto padded = [](std::string text) {
    // Trailing spaces are valid in both JSON and TOML, so the padding changes the size of a
    // descriptor but not its meaning.
    text.resize(kDescriptorCap, ' ');
    return text;
  };
  testing::ZipWriter jar;
  jar.add("fabric.mod.json", padded(R"({"id":"a","version":"1"})"), true)
      .add("META-INF/mods.toml", padded("[[mods]]\nmodId=\"b\"\n"), true)
      .add("META-INF/neoforge.mods.toml", padded("[[mods]]\nmodId=\"c\"\n"), true)
      .add("mcmod.info", padded(R"([{"modid":"d"}])"), true)
      .add("icon.png", png(8, 8));
  MetadataReading reading = read_file_metadata(zip("full.jar", jar), ItemKind::Mod);
  // Each descriptor declares its own id, so the joined list shows that none was dropped when the
  // budget was used up.
  EXPECT_EQ(reading.metadata.declared_id, "a; b; c; d");
  EXPECT_EQ(reading.status, "已读取 fabric.mod.json、META-INF/mods.toml、META-INF/neoforge.mods.toml、mcmod.info");
}

}  // namespace
}  // namespace larkspan::content
