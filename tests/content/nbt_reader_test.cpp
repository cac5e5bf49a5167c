// The NBT reader: strings in Java's modified UTF-8, skipping with limits, hostile lengths and depth.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "content/nbt_reader.hpp"
#include "support/temp_dir.hpp"
#include "support/testdata.hpp"

namespace larkspan::content::nbt {
namespace {

// Writes the value high byte first, as NBT stores lengths: be32(1) is 00 00 00 01. The braces
// build the string from four single characters, so zero bytes are kept.
std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

TEST(NbtStrings, ModifiedUtf8IsDecoded) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // Java writes NUL as C0 80 and characters above U+FFFF as two surrogates of three bytes each.
  // Here ED A0 BD is D83D and ED B8 80 is DE00, which combine to U+1F600. A surrogate without its
  // partner becomes a single U+FFFD, not one for each byte.
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA5\xE4\xB8\x96", "å世"},
      {std::string("a\xC0\x80"
                   "b"),
       std::string("a\0b", 3)},                          // the two-byte NUL
      {"\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80"},  // a surrogate pair: U+1F600
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},          // plain four-byte UTF-8
      {"\xED\xA0\xBDx", "\xEF\xBF\xBDx"},                // unpaired high surrogate
      {"\xED\xB8\x80", "\xEF\xBF\xBD"},                  // unpaired low surrogate
      {"\xFF"
       "a\xC3",
       "\xEF\xBF\xBD"
       "a\xEF\xBF\xBD"},             // stray and truncated bytes
      {"\xC1\x81", "\xEF\xBF\xBD"},  // overlong
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_java_string(c.bytes), c.text);
  }
}

// A length field can claim far more than the input holds, so the reader has to compare it with the
// remaining bytes instead of looping or allocating by it. The time limit at the end catches a loop
// over the claimed count.
TEST(NbtReader, HostileLengthsEndQuickly) {
  const auto started = std::chrono::steady_clock::now();
  struct Case {
    const char* what;
    std::string payload;  // the value of a key "k" of the given type in the root compound
    uint8_t type;
    bool ok;
  };
  // End elements take up no bytes, so even a huge count of them is valid and must be skipped at
  // once. The long array claims 0x20000000 elements of 8 bytes, which is exactly 2^32 and would
  // wrap to 0 in 32-bit arithmetic. 0xFFFFFFFF is -1 when read as a signed length.
  const Case cases[] = {
      {"list of End with a huge count", std::string("\x00", 1) + be32(0x7FFFFFFF), kList, true},
      {"list of compounds with a huge count", std::string("\x0A") + be32(0x7FFFFFFF), kList, false},
      {"list of longs with a huge count", std::string("\x04") + be32(0x7FFFFFFF), kList, false},
      {"byte array past the end", be32(0x7FFFFFFF), kByteArray, false},
      {"long array past the end", be32(0x20000000), kLongArray, false},
      {"negative array length", be32(0xFFFFFFFF), kIntArray, false},
      {"negative list length", std::string("\x01") + be32(0x80000000), kList, false},
      {"string past the end",
       "\xFF\xFF"
       "abc",
       kString, false},
      {"unknown element type", std::string("\x0D") + be32(1), kList, false},
  };
  for (const Case& c : cases) {
    // The result is a root compound with an empty name, one entry called "k" of the case's type,
    // its payload, and the End byte.
    std::string bytes = std::string("\x0A\x00\x00", 3) + static_cast<char>(c.type) + std::string("\x00\x01k", 3) +
                        c.payload + std::string("\x00", 1);
    Reader reader(bytes);
    // The order follows the layout: root header, entry type, entry name. Only then does the reader
    // stand at the payload that skip expects.
    ASSERT_TRUE(reader.read_root());
    Result<uint8_t> type = reader.read_type();
    ASSERT_TRUE(type);
    ASSERT_TRUE(reader.read_name());
    EXPECT_EQ(static_cast<bool>(reader.skip(*type, 1)), c.ok) << c.what;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST(NbtReader, NestingIsLimited) {
  // With kMaxDepth - 1 wrappers, the innermost list brings the total to kMaxDepth lists, which
  // must still pass; six more must fail.
  for (const unsigned levels : {kMaxDepth - 1, kMaxDepth + 5}) {
    std::string nested;
    for (unsigned i = 0; i < levels; ++i) {
      // Each level is a list with one element that is itself a list: the element type 9, then the
      // count 1. The outermost list has no type byte of its own because skip is told the type.
      nested += std::string("\x09", 1) + be32(1);
    }
    nested += std::string("\x01", 1) + be32(0);  // the innermost list: no bytes
    Reader reader(nested);
    const Status skipped = reader.skip(kList, 1);
    if (levels < kMaxDepth) {
      EXPECT_TRUE(skipped) << skipped.error().message();
    } else {
      ASSERT_FALSE(skipped);
      EXPECT_NE(skipped.error().message().find("nesting"), std::string::npos);
    }
  }
}

TEST(NbtReader, IntegersAreSignExtended) {
  // The reads below share this buffer in sequence: FF is -1 in one byte, 80 00 is -32768 in two,
  // and FF FF FF FE is -2 in four.
  const std::string bytes = std::string("\xFF\x80\x00\xFF\xFF\xFF\xFE", 7);
  Reader reader(bytes);
  EXPECT_EQ(*reader.read_integer(kByte), -1);
  EXPECT_EQ(*reader.read_integer(kShort), -32768);
  EXPECT_EQ(*reader.read_integer(kInt), 0xFFFFFFFE - 0x100000000ll + 0);
  EXPECT_FALSE(reader.read_integer(kLong));  // nothing left
  Reader floats("1234");
  // Four bytes are available, so the refusal is due to the type: read_integer does not accept
  // floats.
  EXPECT_FALSE(floats.read_integer(kFloat));
}

TEST(NbtReader, RootMustBeAnUncompressedCompound) {
  // In order: empty input, a gzip header, a list as root, a name length cut in half, and an
  // unknown type.
  for (const std::string& bytes : {std::string(), std::string("\x1F\x8B\x08", 3), std::string("\x09\x00\x00", 3),
                                   std::string("\x0A\x00", 2), std::string("\x0F\x00\x00", 3)}) {
    Reader reader(bytes);
    EXPECT_FALSE(reader.read_root());
  }
  const std::string gzip_bytes("\x1F\x8B\x08\x00", 4);
  Reader gzip(gzip_bytes);
  // Compressed input must be named as such in the error, so that it can be told apart from plain
  // damage.
  EXPECT_NE(gzip.read_root().error().message().find("gzip"), std::string::npos);
}

TEST(NbtReader, RealDeeplyNestedFileStops) {
  LARKSPAN_REQUIRE_TESTDATA("Querz-NBT/src/test/resources/max_depth_reached.dat", path);
  const std::string file = testing::read_file(path);
  // The first three bytes, a type and the two-byte length of an empty name, are cut off below, so
  // something must remain after them.
  ASSERT_GT(file.size(), 3u);
  // The file's root is a list; wrap its payload as the value of a key in a compound root.
  const std::string wrapped = std::string("\x0A\x00\x00\x09\x00\x01x", 7) + file.substr(3) + std::string("\x00", 1);
  Reader reader(wrapped);
  ASSERT_TRUE(reader.read_root());
  Result<uint8_t> type = reader.read_type();
  ASSERT_TRUE(type && reader.read_name());
  // Starts at the wrapped list's payload. The file nests too deeply, and the error has to say so
  // rather than report the end of input.
  const Status skipped = reader.skip(*type, 1);
  ASSERT_FALSE(skipped);
  EXPECT_NE(skipped.error().message().find("nesting"), std::string::npos) << skipped.error().message();
}

}  // namespace
}  // namespace larkspan::content::nbt
