// The world level file: values, stand-ins, the level.dat_old fallback and the size caps.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "content/level_dat.hpp"
#include "paths/clock.hpp"
#include "support/gzip.hpp"
#include "support/temp_dir.hpp"
#include "support/testdata.hpp"

namespace larkspan::content {
namespace {

using testing::gzip_compress;
using testing::TempDir;

// A few NBT builders: a named entry of a compound, and the pieces of payloads.
std::string be(uint64_t v, int bytes) {
  // Highest byte first, as Java NBT stores its numbers: be(2865, 4) gives 00 00 0B 31. Bits above
  // the requested width are dropped.
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) {
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  return out;
}
// An NBT string is a two-byte length followed by the bytes, so "Data" becomes 00 04 and four
// letters. The length counts bytes, not characters, and must fit in 16 bits.
std::string text(std::string_view s) { return be(s.size(), 2) + std::string(s); }
// The payload is not checked against the type, which lets the failure cases build entries of the
// wrong type.
std::string entry(uint8_t type, std::string_view name, std::string_view payload) {
  return static_cast<char>(type) + text(name) + std::string(payload);
}
// The closing zero byte is the end tag. A compound has no length of its own, so without it a
// reader would run on into whatever follows.
std::string compound(const std::vector<std::string>& entries) {
  std::string out;
  for (const std::string& e : entries) out += e;
  return out + std::string(1, '\0');
}
// The root is a compound, type 10, with an empty name. The explicit length in these byte literals
// matters where they hold zero bytes, which would otherwise end the string early.
std::string level(const std::vector<std::string>& root_entries) {
  return std::string("\x0A", 1) + text("") + compound(root_entries);
}
std::string data(const std::vector<std::string>& entries) { return entry(10, "Data", compound(entries)); }
std::string name(std::string_view s) { return entry(8, "LevelName", text(s)); }
// The cast keeps the two's complement bits, so a negative time would be written as a negative
// Long.
std::string played(int64_t ms) { return entry(4, "LastPlayed", be(static_cast<uint64_t>(ms), 8)); }
std::string version(std::string_view s) {
  return entry(10, "Version", compound({entry(3, "Id", be(1, 4)), entry(8, "Name", text(s))}));
}

constexpr int64_t kPlayed = 1646045967057;

std::string complete_level() {
  // DataVersion, hardcore and ServerBrands yield no value in the summary; they make the reader
  // skip an Int, a Byte and a List on its way. The list payload is an element type, a four-byte
  // count and then the bare elements, without types or names.
  return level({entry(3, "DataVersion", be(2865, 4)),
                data({entry(1, "hardcore", std::string(1, '\0')), name("My World"), played(kPlayed), version("1.18.1"),
                      entry(9, "ServerBrands", std::string("\x08", 1) + be(1, 4) + text("vanilla"))})});
}

TEST(LevelFile, GzipLevelDatGivesAllThreeValues) {
  TempDir world;
  world.write("level.dat", gzip_compress(complete_level()));
  const LevelSummary summary = read_level_dat(world.path());
  EXPECT_EQ(summary.name, "My World");
  EXPECT_EQ(summary.last_played_ms, kPlayed);
  EXPECT_EQ(summary.game_version, "1.18.1");
  EXPECT_EQ(summary.metadata_status, "level.dat");
}

TEST(LevelFile, UncompressedLevelDatReadsTheSame) {
  TempDir world;
  // Same file name as in the gzip test, so the two forms can be told apart only by their content.
  world.write("level.dat", complete_level());
  const LevelSummary summary = read_level_dat(world.path());
  EXPECT_EQ(summary.name, "My World");
  EXPECT_EQ(summary.metadata_status, "level.dat");
}

TEST(LevelFile, FallsBackToLevelDatOld) {
  TempDir world;
  // Holds a name but no time and no version. The missing time is noted in the status, while the
  // missing version just leaves its field empty.
  world.write("level.dat_old", gzip_compress(level({data({name("Old")})})));
  const LevelSummary summary = read_level_dat(world.path());
  EXPECT_EQ(summary.name, "Old");
  EXPECT_FALSE(summary.last_played_ms);
  EXPECT_FALSE(summary.game_version);
  EXPECT_EQ(summary.metadata_status, "level.dat_old；时间采用文件系统修改时间");
}

TEST(LevelFile, NeitherFileGivesTheFallbackWithBothReasons) {
  TempDir world;
  const LevelSummary summary = read_level_dat(world.path());
  EXPECT_FALSE(summary.name);
  EXPECT_FALSE(summary.last_played_ms);
  EXPECT_FALSE(summary.game_version);
  const std::string prefix = "替代信息：目录名 / 文件系统修改时间；level.dat: ";
  // rfind with position 0 matches only at the start, so this is a starts-with test.
  ASSERT_EQ(summary.metadata_status.rfind(prefix, 0), 0u) << summary.metadata_status;
  const size_t second = summary.metadata_status.find("；level.dat_old: ");
  EXPECT_NE(second, std::string::npos) << summary.metadata_status;
  // The prefix ends right after "level.dat: ", so a later position means that some reason text
  // stands between the two file names.
  EXPECT_GT(second, prefix.size());
}

// Each broken level.dat lies beside a good level.dat_old. The summary must come from the backup,
// and its status does not carry the first failure, so the reason is checked by decoding the same
// bytes directly.
TEST(LevelFile, FailuresOfEachFile) {
  const std::string duplicate_data = level({data({name("a")}), data({name("b")})});
  const std::string duplicate_name = level({data({name("a"), name("b")})});
  // One gzip layer is unwrapped; a second one inside is an error and is not unwrapped in turn.
  const std::string twice_gzipped = gzip_compress(gzip_compress(complete_level()));
  struct Case {
    const char* what;
    std::string bytes;
    std::string failure;  // a part of the level.dat failure text
  };
  // In the broken gzip case a valid ten-byte header is followed by three FF bytes. The low bits of
  // the first one name the reserved deflate block type, so inflating fails at once. The truncated
  // case keeps 40 bytes of a good stream, so there the data is sound but its end is missing.
  const std::vector<Case> cases = {
      {"no Data", level({entry(3, "DataVersion", be(1, 4))}), "level.dat: missing field `Data`"},
      {"Data twice", duplicate_data, "level.dat: duplicate field `Data`"},
      {"LevelName twice", duplicate_name, "level.dat: duplicate field `LevelName`"},
      {"LevelName an Int", level({data({entry(3, "LevelName", be(1, 4))})}), "level.dat: invalid type: TAG_Int"},
      {"Version a String", level({data({entry(8, "Version", text("1.20"))})}), "level.dat: invalid type: TAG_String"},
      {"LastPlayed a Double", level({data({entry(6, "LastPlayed", be(0, 8))})}), "level.dat: invalid type: TAG_Double"},
      {"Data a list", level({entry(9, "Data", std::string("\x00", 1) + be(0, 4))}), "level.dat: invalid type: TAG_List"},
      {"gzip inside gzip", twice_gzipped, "level.dat: NBT data looks gzip-compressed"},
      {"empty file", "", "level.dat: unexpected end of NBT data"},
      {"truncated gzip", gzip_compress(complete_level()).substr(0, 40), "level.dat: gzip stream ends early"},
      {"broken gzip", std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 13),
       "level.dat: gzip stream is corrupt"},
  };
  for (const Case& c : cases) {
    TempDir world;
    world.write("level.dat", c.bytes);
    world.write("level.dat_old", level({data({name("Backup")})}));
    const LevelSummary summary = read_level_dat(world.path());
    EXPECT_EQ(summary.name, "Backup") << c.what;
    EXPECT_EQ(summary.metadata_status, "level.dat_old；时间采用文件系统修改时间") << c.what;

    // error() is asked for only after a failed decode; the "<ok>" text makes an unexpected success
    // show up as a plain mismatch.
    const std::string failure = decode_level_file(c.bytes)
                                    ? std::string("<ok>")
                                    : "level.dat: " + decode_level_file(c.bytes).error().message();
    // The expected text has to match only the beginning of the message, so details after it are
    // left open.
    EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << c.what << ": " << failure;
  }
}

TEST(LevelFile, OtherKeysMayRepeatAndAreSkipped) {
  // The key x appears as two Ints and a compound, and y twice inside Data. The ban on duplicates
  // covers the keys that are read, such as Data and LevelName, not the skipped ones.
  const std::string bytes = level({entry(3, "x", be(1, 4)), entry(3, "x", be(2, 4)),
                                   data({entry(8, "y", text("1")), entry(8, "y", text("2")), name("N")}),
                                   entry(10, "x", compound({}))});
  Result<LevelData> parsed = decode_level_file(bytes);
  ASSERT_TRUE(parsed) << parsed.error().message();
  EXPECT_EQ(parsed->level_name, "N");
}

TEST(LevelFile, InflatedSizeLimit) {
  // A level whose uncompressed NBT is exactly `total` bytes long, padded with a byte array.
  const auto padded_level = [](size_t total) {
    // Data gets an empty payload here and so stays open: the name and the pad entry that follow
    // become its members. The head ends just where the length of the byte array belongs.
    const std::string head = std::string("\x0A", 1) + text("") + entry(10, "Data", "") + name("Big") +
                             entry(7, "pad", "");
    // The head is 33 bytes, so fixed is 39 and the array takes total - 39 bytes: 33 + 4 + (total -
    // 39) + 2 = total.
    const size_t fixed = head.size() + 4 + 2;  // array length, end of Data, end of root
    std::string bytes = head + be(total - fixed, 4) + std::string(total - fixed, '\0') + std::string(2, '\0');
    EXPECT_EQ(bytes.size(), total);
    return bytes;
  };
  TempDir world;
  // The limit is inclusive: exactly kLevelFileCap bytes still load, one more is refused. The zero
  // padding compresses to a small file, so it is the inflated size that is tested here and not the
  // size on disk.
  world.write("level.dat", gzip_compress(padded_level(kLevelFileCap)));
  EXPECT_EQ(read_level_dat(world.path()).name, "Big");

  world.write("level.dat", gzip_compress(padded_level(kLevelFileCap + 1)));
  world.write("level.dat_old", level({data({name("Old")})}));
  const LevelSummary summary = read_level_dat(world.path());
  EXPECT_EQ(summary.name, "Old");
  // The summary above shows only that the backup was used, so the reason for the refusal is taken
  // from a direct decode.
  Result<LevelData> refused = decode_level_file(gzip_compress(padded_level(kLevelFileCap + 1)));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "NBT 解压后超过 16 MiB 上限");
}

TEST(LevelFile, FileSizeCapAndNonRegularFiles) {
  TempDir world;
  // One byte over the cap on disk, so the file is refused for its size, whatever it contains.
  world.write("level.dat", std::string(kLevelFileCap + 1, '\0'));
  // Opening a FIFO for reading normally waits for a writer, and there is none here. The reader
  // gets to it because level.dat has already failed.
  ASSERT_EQ(::mkfifo((world.path() / "level.dat_old").c_str(), 0600), 0);
  const LevelSummary summary = read_level_dat(world.path());  // must not block on the FIFO
  EXPECT_FALSE(summary.name);
  EXPECT_NE(summary.metadata_status.find("；level.dat: 文件超出元数据读取上限："), std::string::npos)
      << summary.metadata_status;
  EXPECT_NE(summary.metadata_status.find("；level.dat_old: "), std::string::npos);

  TempDir linked;
  // The target is a complete level that would load under its own name, so the link alone can cause
  // the failure.
  linked.write("elsewhere.dat", complete_level());
  std::filesystem::create_symlink(linked.path() / "elsewhere.dat", linked.path() / "level.dat");
  const LevelSummary through_link = read_level_dat(linked.path());
  EXPECT_FALSE(through_link.name);
  EXPECT_NE(through_link.metadata_status.find("level.dat: 默认不跟随符号链接或重解析点："), std::string::npos)
      << through_link.metadata_status;
}

TEST(LevelSummaryRules, NameTimeAndVersion) {
  // The time is passed in rather than taken from the clock, which keeps the limit on future times
  // exact: up to now + 86400000 ms is accepted, one millisecond more is dropped.
  const int64_t now = 1700000000000;
  struct Case {
    const char* what;
    LevelData data;
    std::optional<std::string> name;
    std::optional<int64_t> played;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"all", {" World ", 5, "1.20"}, " World ", 5, "level.dat"},
      {"blank name", {" \t\u3000\u00A0", 5, std::nullopt}, std::nullopt, 5, "level.dat；名称采用目录名"},
      {"zero time", {"W", 0, std::nullopt}, "W", std::nullopt, "level.dat；时间采用文件系统修改时间"},
      {"negative time", {"W", -5, std::nullopt}, "W", std::nullopt, "level.dat；时间采用文件系统修改时间"},
      {"one day ahead", {"W", now + 86400000, std::nullopt}, "W", now + 86400000, "level.dat"},
      {"beyond a day", {"W", now + 86400001, std::nullopt}, "W", std::nullopt, "level.dat；时间采用文件系统修改时间"},
      {"nothing", {}, std::nullopt, std::nullopt, "level.dat；名称采用目录名；时间采用文件系统修改时间"},
  };
  for (const Case& c : cases) {
    const LevelSummary summary = summarize_level("level.dat", c.data, now);
    EXPECT_EQ(summary.name, c.name) << c.what;
    EXPECT_EQ(summary.last_played_ms, c.played) << c.what;
    EXPECT_EQ(summary.game_version, c.data.version_name) << c.what;
    EXPECT_EQ(summary.metadata_status, c.status) << c.what;
  }
}

TEST(LevelSummaryRules, IntegerWidthsAndVersionName) {
  // LastPlayed may be a Byte, Short, Int or Long, and narrow values keep their sign: FF FF as a
  // Short is -1, not 65535. The mask on the Int changes nothing, since 1646045967 is below
  // 2147483647.
  for (const auto& [type, bytes, value] :
       std::vector<std::tuple<uint8_t, std::string, int64_t>>{{1, be(0x7F, 1), 127},
                                                              {2, be(0xFFFF, 2), -1},
                                                              {3, be(1646045967u & 0x7FFFFFFF, 4), 1646045967},
                                                              {4, be(kPlayed, 8), kPlayed}}) {
    Result<LevelData> parsed = decode_level_file(level({data({entry(type, "LastPlayed", bytes)})}));
    ASSERT_TRUE(parsed) << parsed.error().message();
    EXPECT_EQ(parsed->last_played, value);
  }
  Result<LevelData> empty_version = decode_level_file(level({data({version("")})}));
  ASSERT_TRUE(empty_version);
  // An empty version name is still present, unlike a missing Version, which gives no value.
  EXPECT_EQ(empty_version->version_name, "");
  Result<LevelData> no_version = decode_level_file(level({data({name("x")})}));
  ASSERT_TRUE(no_version);
  EXPECT_FALSE(no_version->version_name);
}

TEST(LevelFile, RealJavaLevelDat) {
  LARKSPAN_REQUIRE_TESTDATA("Querz-NBT/src/test/resources/net/querz/nbt/level.dat", path);
  // The reader takes the world folder and finds level.dat in it by itself.
  const LevelSummary summary = read_level_dat(path.parent_path());
  EXPECT_EQ(summary.name, "1.18.1-forceblend");
  EXPECT_EQ(summary.last_played_ms, 1646045967057);
  EXPECT_EQ(summary.game_version, "1.18.1");
  EXPECT_EQ(summary.metadata_status, "level.dat");
}

TEST(LevelFile, RealFilesThatAreNotJavaLevels) {
  // Each must give an error, never a crash or an over-read.
  for (const char* relative :
       {"prismarine-nbt/sample/bigtest.nbt", "prismarine-nbt/sample/bigtest.nbt.gz", "prismarine-nbt/sample/level.dat",
        "prismarine-nbt/sample/emptyComp.nbt", "prismarine-nbt/hello_world.nbt",
        "Querz-NBT/src/test/resources/invalid_compression.dat", "Querz-NBT/src/test/resources/invalid_data_tag.dat",
        "Querz-NBT/src/test/resources/max_depth_reached.dat",
        "Querz-NBT/src/test/resources/net/querz/nbt/io/everything.nbt"}) {
    LARKSPAN_REQUIRE_TESTDATA(relative, path);
    // Decoded from the bytes, because read_level_dat looks for fixed names in a folder and most of
    // these files are called something else.
    Result<LevelData> parsed = decode_level_file(testing::read_file(path));
    EXPECT_FALSE(parsed) << relative;
  }
  LARKSPAN_REQUIRE_TESTDATA("prismarine-nbt/sample/bigtest.nbt.gz", bigtest);
  // Failing on the missing field shows that the gzip layer was removed and the NBT read before the
  // file was turned down.
  EXPECT_EQ(decode_level_file(testing::read_file(bigtest)).error().message(), "missing field `Data`");

  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata/WorldSaveParse/minecraft_save_3/world_3", empty_world);
  const LevelSummary summary = read_level_dat(empty_world);
  // The level.dat reason is the one an empty file gives in the failure cases; the reason for
  // level.dat_old is left open.
  EXPECT_EQ(summary.metadata_status.rfind(
                "替代信息：目录名 / 文件系统修改时间；level.dat: unexpected end of NBT data；level.dat_old: ", 0),
            0u)
      << summary.metadata_status;
}

}  // namespace
}  // namespace larkspan::content
