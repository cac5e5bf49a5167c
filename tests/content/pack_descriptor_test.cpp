/*
 * Feeds literal pack.mcmeta texts to read_pack_descriptor and compares the descriptions,
 * compatibility lines, read files and notes it collects. The helper read starts from an empty
 * CollectedMetadata on each call, so nothing carries over between checks. A usable descriptor is
 * listed in read_files, while one that cannot be parsed, or has no pack object, leaves a note
 * instead. The last two tests call parse_json directly for its depth limit and error messages.
 */
#include <gtest/gtest.h>

#include "content/metadata_json.hpp"
#include "content/pack_descriptor.hpp"

namespace larkspan::content {
namespace {

using Lines = std::vector<std::string>;

CollectedMetadata read(std::string_view bytes) {
  CollectedMetadata collected;
  read_pack_descriptor(bytes, collected);
  return collected;
}

TEST(PackDescriptor, FormatAndDescription) {
  const CollectedMetadata c = read(R"({"pack":{"pack_format":15,"description":"A"}})");
  EXPECT_EQ(c.descriptions, Lines{"A"});
  EXPECT_EQ(c.compatibility, Lines{"pack_format = 15"});
  EXPECT_EQ(c.read_files, Lines{"pack.mcmeta"});
  EXPECT_TRUE(c.notes.empty());
  EXPECT_TRUE(c.authors.empty());
  EXPECT_TRUE(c.loaders.empty());
}

TEST(PackDescriptor, FormatValuesAreWrittenCompactlyWithSortedKeys) {
  // The input names the keys in a different order from the expected lines, so the output order is
  // the reader's own. Inside supported_formats, b comes before a in the input and after it in the
  // output.
  const CollectedMetadata c = read(
      R"({"pack":{"max_format":[1, 2],"supported_formats":{"b":2,"a":1},"min_format":"x\"y","pack_format":1.5}})");
  EXPECT_EQ(c.compatibility, (Lines{"pack_format = 1.5", R"(supported_formats = {"a":1,"b":2})",
                                    R"(min_format = "x\"y")", "max_format = [1,2]"}));
}

TEST(PackDescriptor, OverlongFormatValueBecomesANote) {
  const std::string long_value = std::string(600, 'v');
  // With its quotes the value is 602 bytes, over the limit of 512. It costs one note, and the
  // formats after it are still collected.
  const CollectedMetadata c = read(R"({"pack":{"pack_format":")" + long_value +
                                   R"(","supported_formats":[1,3],"max_format":4}})");
  EXPECT_EQ(c.notes, Lines{"pack_format 字段过长，未展示"});
  EXPECT_EQ(c.compatibility, (Lines{"supported_formats = [1,3]", "max_format = 4"}));
  // 511 characters plus two quotes is 513 bytes: too long; 510 plus quotes fits.
  EXPECT_EQ(read(R"({"pack":{"pack_format":")" + std::string(511, 'v') + R"("}})").notes.size(), 1u);
  EXPECT_EQ(read(R"({"pack":{"pack_format":")" + std::string(510, 'v') + R"("}})").compatibility.size(), 1u);
}

TEST(PackDescriptor, DescriptionIsFlattenedAndCleaned) {
  // The escapes are JSON's, since the literal is raw: CRLF becomes a single LF and the outer
  // blanks and line end are trimmed.
  EXPECT_EQ(read(R"({"pack":{"description":" line\r\nnext \n"}})").descriptions, Lines{"line\nnext"});
  EXPECT_EQ(read(R"({"pack":{"description":[{"text":"A","extra":["B"]},"C"]}})").descriptions, Lines{"ABC"});
  EXPECT_TRUE(read(R"({"pack":{"description":5}})").descriptions.empty());
  // A description of the wrong type is dropped without a note, and the file still counts as read.
  EXPECT_EQ(read(R"({"pack":{"description":5}})").read_files, Lines{"pack.mcmeta"});
}

TEST(PackDescriptor, MissingPackObjectOrBadJson) {
  // All three are valid JSON: an array as root, a pack that is no object, and no pack at all.
  for (std::string_view bytes : {R"([1,2])", R"({"pack":5})", R"({"other":{}})"}) {
    const CollectedMetadata c = read(bytes);
    EXPECT_EQ(c.notes, Lines{"pack.mcmeta 无法解析：缺少 pack 对象"}) << bytes;
    EXPECT_TRUE(c.read_files.empty());
  }
  const CollectedMetadata bad = read("{\"pack\":");
  ASSERT_EQ(bad.notes.size(), 1u);
  // Just the prefix is compared, because the parser's own reason follows it.
  EXPECT_TRUE(bad.notes[0].starts_with("pack.mcmeta 无法解析：")) << bad.notes[0];
  EXPECT_TRUE(bad.read_files.empty());
}

TEST(PackDescriptor, ByteOrderMarkIsAccepted) {
  const CollectedMetadata c = read("\xEF\xBB\xBF{\"pack\":{\"pack_format\":6,\"description\":\"d\"}}\r\n");
  EXPECT_EQ(c.compatibility, Lines{"pack_format = 6"});
  EXPECT_EQ(c.descriptions, Lines{"d"});
}

TEST(JsonParsing, DeepNestingIsAnErrorNotACrash) {
  const std::string deep(100000, '[');
  // The text is also unterminated, so finding "nesting" in the message shows that the depth limit
  // stopped the parser before the end of input did.
  Result<JsonValue> value = parse_json(deep);
  ASSERT_FALSE(value.ok());
  EXPECT_NE(value.error().message().find("nesting"), std::string::npos) << value.error().message();

  const std::string at_limit = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  EXPECT_TRUE(parse_json(at_limit).ok());
  const std::string over = std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']');
  EXPECT_FALSE(parse_json(over).ok());
}

TEST(JsonParsing, ErrorsCarryAPositionAndInvalidUtf8IsRefused) {
  Result<JsonValue> value = parse_json("{\"a\": tru}");
  ASSERT_FALSE(value.ok());
  EXPECT_NE(value.error().message().find("line 1"), std::string::npos) << value.error().message();
  // The JSON library starts its exception texts with this tag, which must not reach the user.
  EXPECT_EQ(value.error().message().find("[json.exception"), std::string::npos);
  EXPECT_FALSE(parse_json("\"\xff\"").ok());
  EXPECT_FALSE(parse_json("").ok());
  // A second value after a complete one is an error, not ignored.
  EXPECT_FALSE(parse_json("1 2").ok());
}

}  // namespace
}  // namespace larkspan::content
