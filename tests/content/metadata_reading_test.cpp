/*
 * Checks how metadata is read from packs and mods and then carried into a records::Item.
 * read_file_metadata opens a folder or archive for a given ItemKind and returns a MetadataReading
 * with merged fields, an optional declared name and one status string; refresh_item_metadata
 * applies such a reading to an item, whose name and icon may change. read_archive_icon and
 * read_pack_mcmeta answer narrower questions about the same sources. Tests before the real files
 * part build their inputs in temporary directories, while the RealFiles tests read samples located
 * through LARKSPAN_REQUIRE_TESTDATA.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "content/metadata_reading.hpp"
#include "content/mod_descriptors.hpp"
#include "support/temp_dir.hpp"
#include "support/testdata.hpp"

namespace larkspan::content {
namespace {

using records::ItemKind;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// A PNG header with the given size (the rest of the image does not matter to the check).
std::string png(uint32_t width, uint32_t height, std::size_t total = 64) {
  // The length 16 must be given because the literal contains zero bytes: 8 bytes of signature, 4
  // of chunk length and 4 of chunk type.
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // Both sizes are written high byte first, as PNG stores them: 1025 is 0x401 and becomes 00 00 04
  // 01. The header is then 24 bytes long.
  for (uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
  // Taking the larger length means a small total can't cut into the 24 header bytes; anything
  // beyond them is zero padding.
  bytes.resize(std::max(total, bytes.size()), '\0');
  return bytes;
}

// Sets only kind, path and name, so content, icon and status found on the item later come from
// refresh_item_metadata.
records::Item item_at(const fs::path& path, ItemKind kind) {
  records::Item item;
  item.kind = kind;
  item.path = path;
  item.name = path.filename().string();
  return item;
}

// Follows one pack through both entry points: first the plain reading, then the same folder
// applied to an item.
TEST(ParseMetadata, FolderPackWithIcon) {
  testing::TempDir dir;
  const fs::path pack = dir.mkdir("pack");
  dir.write("pack/pack.mcmeta", R"({"pack":{"pack_format":15,"description":"A"}})");
  dir.write("pack/pack.png", png(16, 16));

  MetadataReading reading = read_file_metadata(pack, ItemKind::ResourcePack);
  EXPECT_EQ(reading.status, "已读取 pack.mcmeta");
  EXPECT_EQ(reading.metadata.description, "A");
  EXPECT_EQ(reading.metadata.compatibility, Lines{"pack_format = 15"});
  EXPECT_EQ(reading.metadata.preview_entry, "pack.png");
  // pack.mcmeta gives a description but no name, which is why the item below keeps its folder name
  // "pack" after the refresh.
  EXPECT_EQ(reading.declared_name, std::nullopt);

  records::Item item = item_at(pack, ItemKind::ResourcePack);
  refresh_item_metadata(item);
  EXPECT_EQ(item.name, "pack");
  ASSERT_TRUE(item.icon.has_value());
  EXPECT_EQ(*item.icon, pack / "pack.png");
  struct stat st {};
  ASSERT_EQ(::lstat((pack / "pack.png").c_str(), &st), 0);
  // The icon's modification time is expected in whole milliseconds, with the nanoseconds cut off
  // rather than rounded: 5 s and 1999999 ns give 5001.
  EXPECT_EQ(item.preview_modified_ms, int64_t{st.st_mtim.tv_sec} * 1000 + st.st_mtim.tv_nsec / 1000000);
}

// A directory, a symlink and a FIFO called pack.png must each count as no icon, and the status
// must not gain a note about them.
TEST(ParseMetadata, FolderPackIconMustBeARegularFile) {
  testing::TempDir dir;
  dir.write("elsewhere.png", png(16, 16));
  const fs::path as_dir = dir.mkdir("d");
  dir.mkdir("d/pack.png");
  const fs::path as_link = dir.mkdir("l");
  // The link target is an acceptable icon, so it can only be refused for being a link, not for its
  // bytes.
  fs::create_symlink(dir.path() / "elsewhere.png", as_link / "pack.png");
  const fs::path as_fifo = dir.mkdir("f");
  // Opening a FIFO for reading normally blocks until a writer appears, so a reader that opened it
  // without checking the file type could hang here.
  ASSERT_EQ(::mkfifo((as_fifo / "pack.png").c_str(), 0600), 0);
  for (const fs::path& pack : {as_dir, as_link, as_fifo}) {
    MetadataReading reading = read_file_metadata(pack, ItemKind::ResourcePack);
    EXPECT_EQ(reading.metadata.preview_entry, std::nullopt) << pack;
    EXPECT_EQ(reading.status, "未发现 pack.mcmeta；包描述和兼容性未知") << pack;
  }
}

TEST(ParseMetadata, StatusWhenNothingWasDeclared) {
  testing::TempDir dir;
  const fs::path empty = dir.mkdir("empty");
  // All kinds look at the same empty folder, so the status text depends on the kind alone. Worlds
  // and versions get a message saying that pack metadata does not apply to them, not that it is
  // absent.
  const std::pair<ItemKind, std::string> cases[] = {
      {ItemKind::ResourcePack, "未发现 pack.mcmeta；包描述和兼容性未知"},
      {ItemKind::DataPack, "未发现 pack.mcmeta；包描述和兼容性未知"},
      {ItemKind::ShaderPack, "未发现标准包元信息；光影版本和兼容性未知"},
      {ItemKind::Mod, "未发现支持的模组元信息；ID、版本和加载器未知"},
      {ItemKind::World, "此类型不使用内容包元信息"},
      {ItemKind::Version, "此类型不使用内容包元信息"},
  };
  for (const auto& [kind, status] : cases) {
    EXPECT_EQ(read_file_metadata(empty, kind).status, status);
  }
}

TEST(ParseMetadata, UnopenableSourceGivesEmptyPresentContent) {
  testing::TempDir dir;
  // A ZIP end record without a comment is 22 bytes: the 4-byte signature plus 18 zeros. The extra
  // "x" is the trailing data that the status reports.
  const fs::path trailing = dir.write("trailing.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0') + "x");
  records::Item item = item_at(trailing, ItemKind::ResourcePack);
  refresh_item_metadata(item);
  EXPECT_EQ(item.metadata_status, "元信息不可读取：ZIP 末尾记录损坏或包含尾随数据");
  // After a failed read the content is present but equal to a default ContentMetadata, so callers
  // can't take has_value() as proof that metadata was found.
  ASSERT_TRUE(item.content.has_value());
  EXPECT_EQ(*item.content, records::ContentMetadata{});
  EXPECT_EQ(item.icon, std::nullopt);

  // A path that does not exist is reported through the status as well; the caller gets an ordinary
  // reading back.
  MetadataReading missing = read_file_metadata(dir.path() / "missing", ItemKind::Mod);
  EXPECT_TRUE(missing.status.starts_with("元信息不可读取：")) << missing.status;
}

// Once the source itself opens, a descriptor that can't be read or parsed is named in the status
// together with the cause.
TEST(ParseMetadata, UnreadableDescriptorsBecomeNotes) {
  testing::TempDir dir;
  const fs::path fifo_pack = dir.mkdir("fifo");
  ASSERT_EQ(::mkfifo((fifo_pack / "pack.mcmeta").c_str(), 0600), 0);
  MetadataReading fifo = read_file_metadata(fifo_pack, ItemKind::ResourcePack);
  EXPECT_TRUE(fifo.status.starts_with("pack.mcmeta 不可读取：")) << fifo.status;

  const fs::path big_pack = dir.mkdir("big");
  // One byte over kDescriptorCap is enough to be refused. The content is only spaces, yet the
  // message is about size, so the limit is applied before parsing.
  dir.write("big/pack.mcmeta", std::string(kDescriptorCap + 1, ' '));
  MetadataReading big = read_file_metadata(big_pack, ItemKind::ResourcePack);
  EXPECT_EQ(big.status, "pack.mcmeta 不可读取：文件超出元数据读取上限：" + (big_pack / "pack.mcmeta").string());

  const fs::path bad_pack = dir.mkdir("bad");
  // This is valid JSON, but its root is an array, so there is no pack object to take fields from.
  dir.write("bad/pack.mcmeta", "[1]");
  EXPECT_EQ(read_file_metadata(bad_pack, ItemKind::DataPack).status, "pack.mcmeta 无法解析：缺少 pack 对象");
}

// Three descriptors in one folder are merged into a single reading, and a failure in one does not
// discard what the others gave.
TEST(ParseMetadata, ModFolderWithSeveralDescriptors) {
  testing::TempDir dir;
  const fs::path mod = dir.mkdir("mod");
  dir.write("mod/fabric.mod.json", R"({"id":"same","version":"1.0","name":"Same Mod","icon":"icon.png"})");
  dir.write("mod/META-INF/mods.toml", "[[mods]]\nmodId=\"same\"\nversion=\"1.0\"\nlogoFile=\"other.png\"\n");
  dir.write("mod/mcmod.info", "[]");

  MetadataReading reading = read_file_metadata(mod, ItemKind::Mod);
  // Both descriptors declare "same" and "1.0". The repeated values collapse into one, so the
  // declared fields show no duplicates.
  EXPECT_EQ(reading.metadata.declared_id, "same");
  EXPECT_EQ(reading.metadata.declared_version, "1.0");
  EXPECT_EQ(reading.metadata.loaders, (Lines{"Fabric", "Forge"}));
  // fabric.mod.json and mods.toml name different icons; the one from fabric.mod.json is kept and
  // other.png is ignored.
  EXPECT_EQ(reading.metadata.preview_entry, "icon.png");
  EXPECT_EQ(reading.declared_name, "Same Mod");
  // Descriptors that were read are joined by "、", and each problem follows after "；". The empty
  // mcmod.info appears only as a problem and adds no loader.
  EXPECT_EQ(reading.status, "已读取 fabric.mod.json、META-INF/mods.toml；mcmod.info 无法解析：mcmod.info 模组数组为空");

  records::Item item = item_at(mod, ItemKind::Mod);
  refresh_item_metadata(item);
  // A declared name replaces the folder name "mod", unlike the resource pack above, which declares
  // none.
  EXPECT_EQ(item.name, "Same Mod");
  EXPECT_EQ(item.icon, std::nullopt);  // the named icon file does not exist
}

// A refused icon path clears preview_entry and adds one note, while the rest of the descriptor
// still counts as read.
TEST(ParseMetadata, UnsafeIconEntriesAreDroppedWithANote) {
  // The entries cover parent and absolute paths, a "." segment, a drive prefix, a backslash and
  // names without a .png ending. The four backslashes here are two in the JSON text and a single
  // one in the decoded path.
  for (std::string_view icon : {"", "../x.png", "/abs.png", "a/./b.png", "C:x.png", "a\\\\b.png", "icon.jpg", "png"}) {
    testing::TempDir dir;
    const fs::path mod = dir.mkdir("mod");
    dir.write("mod/fabric.mod.json", R"({"id":"m","version":"1","icon":")" + std::string(icon) + "\"}");
    MetadataReading reading = read_file_metadata(mod, ItemKind::Mod);
    EXPECT_EQ(reading.metadata.preview_entry, std::nullopt) << icon;
    EXPECT_EQ(reading.status, "已读取 fabric.mod.json；元信息图标路径不安全或不是 PNG，已忽略") << icon;
  }
  // Empty segments are accepted, and the extension is matched without regard to case.
  EXPECT_TRUE(is_safe_icon_entry("a//b/ICON.PNG"));
}

// Each of the 17 tables lacks a modId and so raises the same note. The status repeats it 16 times,
// which shows that notes are capped but not deduplicated.
TEST(ParseMetadata, SeventeenProblemsKeepSixteenNotes) {
  testing::TempDir dir;
  const fs::path mod = dir.mkdir("mod");
  std::string toml;
  for (int i = 0; i < 17; ++i) toml += "[[mods]]\nversion=\"1\"\n";
  dir.write("mod/META-INF/mods.toml", toml);
  MetadataReading reading = read_file_metadata(mod, ItemKind::Mod);
  std::string expected = "已读取 META-INF/mods.toml";
  for (int i = 0; i < 16; ++i) expected += "；Forge 模组未声明 modId";
  EXPECT_EQ(reading.status, expected);
}

// looks_like_icon_png judges bytes alone; read_archive_icon finds the icon in a pack and applies
// such a check before returning it.
TEST(ArchiveIcon, HeaderChecks) {
  // Each side may be 1 to 1024 pixels, so 1025 and 0 both fail. The length must exceed 32 bytes:
  // the 8-byte signature and a complete IHDR chunk of 25 bytes make 33.
  const std::pair<std::string, bool> cases[] = {
      {png(16, 16), true},      {png(1024, 1024), true},
      {png(1025, 1), false},    {png(1, 0), false},
      {png(16, 16, 32), false},  // exactly 32 bytes
      {png(16, 16, 33), true},  {"not a png at all, but long enough to pass the length test", false},
  };
  for (const auto& [bytes, ok] : cases) EXPECT_EQ(looks_like_icon_png(bytes), ok);

  testing::TempDir dir;
  const fs::path good = dir.mkdir("good");
  dir.write("good/pack.png", png(1024, 1024));
  // The bytes come back unchanged, at the largest accepted size.
  EXPECT_EQ(read_archive_icon(good, ItemKind::ResourcePack), png(1024, 1024));
  const fs::path fake = dir.mkdir("fake");
  dir.write("fake/pack.png", std::string(100, 'x'));
  EXPECT_EQ(read_archive_icon(fake, ItemKind::ResourcePack), std::nullopt);
  // A missing pack gives the same empty result as a refused icon, so the caller can't tell the two
  // apart.
  EXPECT_EQ(read_archive_icon(dir.path() / "none", ItemKind::ResourcePack), std::nullopt);
}

// A folder counts as a data pack when it holds pack.mcmeta and a real data directory. An
// incomplete folder gives false, while a linked data directory or a missing folder gives an error.
TEST(DataPackTest, Folders) {
  testing::TempDir dir;
  dir.write("yes/pack.mcmeta", "{}");
  dir.mkdir("yes/data");
  dir.write("file/pack.mcmeta", "{}");
  // Here data is a regular file, which is not enough.
  dir.write("file/data", "");
  dir.mkdir("nomcmeta/data");
  // The text is not JSON, yet the expected answer is false rather than an error: the lack of a
  // data directory settles it.
  dir.write("nodata/pack.mcmeta", "not even json");
  dir.write("link/pack.mcmeta", "{}");
  dir.mkdir("target");
  fs::create_symlink(dir.path() / "target", dir.path() / "link/data");

  EXPECT_EQ(read_pack_mcmeta(dir.path() / "yes").value(), true);
  EXPECT_EQ(read_pack_mcmeta(dir.path() / "file").value(), false);
  EXPECT_EQ(read_pack_mcmeta(dir.path() / "nomcmeta").value(), false);
  EXPECT_EQ(read_pack_mcmeta(dir.path() / "nodata").value(), false);
  // The link points to an existing directory but is still not followed; it yields an error instead
  // of true or false.
  Result<bool> link = read_pack_mcmeta(dir.path() / "link");
  EXPECT_FALSE(link.ok());
  EXPECT_FALSE(read_pack_mcmeta(dir.path() / "missing").ok());
}

// ---- real files ----

TEST(RealFiles, ResourcePackZip) {
  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata/ResourcePackParse/test_resource_pack_idk.zip", path);
  MetadataReading reading = read_file_metadata(path, ItemKind::ResourcePack);
  EXPECT_EQ(reading.status, "已读取 pack.mcmeta");
  EXPECT_EQ(reading.metadata.compatibility, Lines{"pack_format = 3"});
  EXPECT_EQ(reading.metadata.description,
            "um dois, feijão com arroz, três quatro, feijão no prato, cinco seis, café inglês, sete oito, comer "
            "biscoito, nove dez comer pastéis!!");
  // The archive has a readable pack.mcmeta, but as a resource pack it is not accepted as a data
  // pack.
  EXPECT_EQ(read_pack_mcmeta(path).value(), false);
}

// The data pack folders are read as ResourcePack too, and their fields still come out: the reading
// relies on pack.mcmeta and does not verify the kind. Telling the two apart is left to
// read_pack_mcmeta.
TEST(RealFiles, PackFolders) {
  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata", root);
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"ResourcePackParse/test_folder", "pack_format = 1", "Some resource pack maybe"},
      {"ResourcePackParse/another_test_folder", "pack_format = 6",
       "o quartel pegou fogo, policia deu sinal, acode acode acode a bandeira nacional"},
      {"DataPackParse/test_folder", "pack_format = 10", "Some data pack, maybe"},
      {"DataPackParse/another_test_folder", "pack_format = 6", "Some data pack three, leaves on the tree"},
  };
  for (const auto& [relative, format, description] : cases) {
    MetadataReading reading = read_file_metadata(root / relative, ItemKind::ResourcePack);
    EXPECT_EQ(reading.metadata.compatibility, Lines{format}) << relative;
    EXPECT_EQ(reading.metadata.description, description) << relative;
  }
  EXPECT_EQ(read_pack_mcmeta(root / "DataPackParse/test_folder").value(), true);
  EXPECT_EQ(read_pack_mcmeta(root / "DataPackParse/another_test_folder").value(), true);
  EXPECT_EQ(read_pack_mcmeta(root / "ResourcePackParse/test_folder").value(), false);
}

TEST(RealFiles, DataPackZipAndNotAZip) {
  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata", root);
  const fs::path zip = root / "DataPackParse/test_data_pack_boogaloo.zip";
  EXPECT_EQ(read_pack_mcmeta(zip).value(), true);
  MetadataReading reading = read_file_metadata(zip, ItemKind::DataPack);
  EXPECT_EQ(reading.metadata.compatibility, Lines{"pack_format = 4"});
  EXPECT_EQ(reading.metadata.description, "Some data pack 2 boobgaloo");

  // The name ends in .jar but the content is no ZIP archive. The status says that the end record
  // is missing, a different message from the one for trailing data, and read_pack_mcmeta reports
  // an error rather than false.
  MetadataReading text = read_file_metadata(root / "ResourcePackParse/supercoolmod.jar", ItemKind::Mod);
  EXPECT_EQ(text.status, "元信息不可读取：归档末尾记录缺失");
  EXPECT_FALSE(read_pack_mcmeta(root / "ResourcePackParse/supercoolmod.jar").ok());
}

TEST(RealFiles, FabricJars) {
  LARKSPAN_REQUIRE_TESTDATA("fabric-loader/src/test/resources/testing/discovery", root);
  records::Item item = item_at(root / "dummyFabricMod.jar", ItemKind::Mod);
  refresh_item_metadata(item);
  // The item started out as "dummyFabricMod.jar"; the declared name has replaced it.
  EXPECT_EQ(item.name, "Dummy");
  EXPECT_EQ(item.metadata_status, "已读取 fabric.mod.json");
  ASSERT_TRUE(item.content.has_value());
  EXPECT_EQ(item.content->declared_id, "dummy");
  EXPECT_EQ(item.content->declared_version, "1.0.0");
  EXPECT_EQ(item.content->description, "Dummy Mod");
  EXPECT_EQ(item.content->loaders, Lines{"Fabric"});
  EXPECT_TRUE(item.content->authors.empty());
  EXPECT_EQ(item.icon, std::nullopt);

  // This archive opens normally but holds no supported descriptor, so the status speaks of missing
  // metadata and not of an unreadable file.
  EXPECT_EQ(read_file_metadata(root / "dummyNonFabricMod.jar", ItemKind::Mod).status,
            "未发现支持的模组元信息；ID、版本和加载器未知");
}

// Binary mode keeps the bytes as they are. A file that can't be opened gives an empty string, so
// the failure first shows up in the reader under test.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fabric's valid v1 samples sit beside its error samples; they are the folder that holds long.json.
fs::path folder_holding(const fs::path& parent, const std::string& file) {
  // With the error code, a parent that can't be opened gives an empty iteration instead of an
  // exception, and the function returns an empty path, which the caller must check.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(parent, ec)) {
    if (fs::exists(entry.path() / file, ec)) return entry.path();
  }
  return {};
}

TEST(RealFiles, FabricDescriptors) {
  LARKSPAN_REQUIRE_TESTDATA("fabric-loader/src/test/resources/testing/parsing/v1", v1);
  const fs::path samples = folder_holding(v1, "long.json");
  ASSERT_FALSE(samples.empty()) << "no folder with long.json below " << v1;
  CollectedMetadata lng;
  ASSERT_TRUE(read_fabric_mod_json(slurp(samples / "long.json"), lng).ok());
  EXPECT_EQ(lng.ids, Lines{"v1-parsing-test"});
  EXPECT_EQ(lng.versions, Lines{"1.0.0-SNAPSHOT"});
  EXPECT_EQ(lng.authors, (Lines{"FabricMC", "Author 2", "Person", "Author 3", "Author 4", "Author 5", "Author 6",
                                "Author 7", "Author 8"}));
  EXPECT_EQ(lng.compatibility, Lines{R"(fabricloader: ">=0.4.0")"});
  EXPECT_EQ(lng.preview_entry, "assets/test/mod/icon.png");

  CollectedMetadata sizes;
  // The sample lists icons by size; the 128 entry is the one expected.
  ASSERT_TRUE(read_fabric_mod_json(slurp(samples / "icon_sizes.json"), sizes).ok());
  EXPECT_EQ(sizes.preview_entry, "assets/testing/icon-128.png");

  CollectedMetadata no_icon;
  ASSERT_TRUE(read_fabric_mod_json(slurp(samples / "no_icon.json"), no_icon).ok());
  EXPECT_EQ(no_icon.preview_entry, std::nullopt);

  // The same required fields in either order give the same result, without notes.
  for (const char* name : {"required.json", "required_reversed.json"}) {
    CollectedMetadata c;
    ASSERT_TRUE(read_fabric_mod_json(slurp(samples / name), c).ok());
    EXPECT_EQ(c.ids, Lines{"v1-parsing-test"});
    EXPECT_TRUE(c.notes.empty());
  }
}

TEST(RealFiles, NeoForgeDescriptors) {
  LARKSPAN_REQUIRE_TESTDATA("NeoForge/tests/src", src);
  CollectedMetadata junit;
  ASSERT_TRUE(read_mods_toml(slurp(src / "junit/resources/META-INF/neoforge.mods.toml"), "NeoForge", junit).ok());
  EXPECT_EQ(junit.ids.size(), 7u);
  EXPECT_EQ(junit.ids.front(), "block_entity_type_valid_blocks_event_test");
  // Seven mods are declared without a version, and that alone adds no note.
  EXPECT_TRUE(junit.versions.empty());
  EXPECT_EQ(junit.loaders, Lines{"NeoForge"});
  EXPECT_EQ(junit.compatibility, Lines{"NeoForge loaderVersion: [1,)"});
  EXPECT_TRUE(junit.notes.empty());

  CollectedMetadata main;
  ASSERT_TRUE(read_mods_toml(slurp(src / "main/resources/META-INF/neoforge.mods.toml"), "NeoForge", main).ok());
  EXPECT_EQ(main.ids.size(), 81u);
  EXPECT_EQ(main.ids.front(), "neotests");
  EXPECT_FALSE(main.descriptions.empty());
}

}  // namespace
}  // namespace larkspan::content
