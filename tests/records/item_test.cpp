// The Item record's JSON form: key order, round trip, defaults, refusals.

#include <gtest/gtest.h>

#include <string>

#include "records/item.hpp"
#include "support/error_texts.hpp"

namespace larkspan::records {
namespace {

using testing::error_text;

// finish() is asked only after the item itself was read, so an error inside the item is the one
// returned when there is one. A failure of finish() turns an item that was read well into an
// error.
Result<Item> parse_item(std::string_view text) {
  JsonReader reader(text);
  auto item = read_item(reader);
  if (!item) return item;
  if (Status s = reader.finish(); !s) return s.error();
  return item;
}

// Sets the fields to values that a careless writer or reader would lose. The favourite mark, the
// tags and the last opening time stay at their defaults, because the JSON form does not carry
// them.
Item full_item() {
  Item item;
  item.id = "resource_pack:/mc/resourcepacks/faithful.zip";
  item.kind = ItemKind::ResourcePack;
  item.source = "/mc";
  item.root = "/mc";
  item.path = "/mc/resourcepacks/Faithful.zip";
  item.name = "Faithful \"32x\"\n材质";
  item.folder = "Faithful.zip";
  item.game_dir = std::filesystem::path("/mc");
  item.ownership = "未识别实例";
  item.version_id = "1.20.1";
  item.game_version = "1.20";
  item.loader = "fabric";
  // This is 2^64 - 1, the largest size there is. Passing it through a signed integer or a double
  // would change it.
  item.size = 18446744073709551615ull;
  item.size_complete = true;
  item.modified_ms = -5;
  item.last_played_ms = 1700000000000;
  item.metadata_status = "已读取 pack.mcmeta";
  item.icon = std::filesystem::path("/mc/resourcepacks/pack.png");
  // Zero is a value and has to stay distinct from an absent time, which is written as null.
  item.preview_modified_ms = 0;
  // The default is true, so a reader that ignored the key would be noticed.
  item.available = false;
  item.content = ContentMetadata{"desc", "faithful", "1.0", {"A", "B"}, {"fabric"}, {"pack_format: 15"}, "pack.png"};
  return item;
}

TEST(ItemJson, WritesAllKeysInDeclarationOrderCompactly) {
  Item item;
  item.id = "world:/mc/saves/w";
  item.kind = ItemKind::World;
  item.source = "/mc";
  item.root = "/mc";
  item.path = "/mc/saves/w";
  item.name = "W";
  item.folder = "w";
  item.ownership = "o";
  item.modified_ms = 12;
  item.favorite = true;  // never stored in the JSON
  item.tags = {"t"};
  item.last_opened_ms = 9;
  auto text = write_item(item);
  ASSERT_TRUE(text.ok()) << text.error().message();
  // The whole text is compared, which fixes key order and the lack of spaces. Unset optionals
  // appear as null, and the three annotation keys are written with empty values although the item
  // has them set.
  EXPECT_EQ(*text,
            R"({"id":"world:/mc/saves/w","kind":"World","source":"/mc","root":"/mc","path":"/mc/saves/w","name":"W",)"
            R"("folder":"w","game_dir":null,"ownership":"o","version_id":null,"game_version":null,"loader":null,)"
            R"("size":null,"size_complete":false,"modified_ms":12,"last_played_ms":null,"metadata_status":"",)"
            R"("icon":null,"preview_modified_ms":null,"available":true,"content":null,"favorite":false,"tags":[],)"
            R"("last_opened_ms":null})");
}

TEST(ItemJson, ContentIsWrittenWithItsSevenKeysInOrder) {
  Item item = full_item();
  auto text = write_item(item);
  ASSERT_TRUE(text.ok());
  // The fragment runs from the opening to the closing brace, so an additional key or another order
  // would not match.
  EXPECT_NE(text->find(R"("content":{"description":"desc","declared_id":"faithful","declared_version":"1.0",)"
                       R"("authors":["A","B"],"loaders":["fabric"],"compatibility":["pack_format: 15"],)"
                       R"("preview_entry":"pack.png"})"),
            std::string::npos)
      << *text;
  // Chinese stays UTF-8; quotation marks and line breaks are escaped.
  EXPECT_NE(text->find(R"("name":"Faithful \"32x\"\n材质")"), std::string::npos) << *text;
}

TEST(ItemJson, RoundTripKeepsEverythingButTheAnnotations) {
  Item item = full_item();
  item.favorite = true;
  item.tags = {"a", "b"};
  item.last_opened_ms = 77;
  auto text = write_item(item);
  ASSERT_TRUE(text.ok());
  auto back = parse_item(*text);
  ASSERT_TRUE(back.ok()) << back.error().message();
  // The annotations are the only permitted difference. Every other field, including the largest
  // size and the negative time, has to compare equal.
  Item expected = item;
  expected.favorite = false;
  expected.tags.clear();
  expected.last_opened_ms.reset();
  EXPECT_EQ(*back, expected);

  // Every kind survives by its variant name.
  for (const ItemKind kind : kItemKinds) {
    Item k = full_item();
    k.kind = kind;
    auto again = parse_item(*write_item(k));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->kind, kind);
  }
}

// The smallest document that can be read. It has to end in the closing brace, because the helpers
// in the tests below cut off the last character to append more members.
const std::string kRequiredOnly =
    R"({"id":"mod:/m.jar","kind":"Mod","source":"/mc","root":"/mc","path":"/m.jar","name":"m","folder":"m.jar",)"
    R"("ownership":"x","size_complete":false,"metadata_status":"","available":true})";

TEST(ItemJson, ElevenRequiredKeysReadWithDefaults) {
  auto item = parse_item(kRequiredOnly);
  ASSERT_TRUE(item.ok()) << item.error().message();
  EXPECT_EQ(item->kind, ItemKind::Mod);
  EXPECT_FALSE(item->game_dir || item->version_id || item->game_version || item->loader || item->size ||
               item->modified_ms || item->last_played_ms || item->icon || item->preview_modified_ms || item->content ||
               item->last_opened_ms);
  EXPECT_FALSE(item->favorite);
  EXPECT_TRUE(item->tags.empty());
}

TEST(ItemJson, ReadingRefusals) {
  // Replace the closing brace of the required-only document with extra members.
  const auto with = [](const std::string& members) {
    // For the member "size":-1 the text ends in "available":true,"size":-1} and is still one
    // object. Repeating a key of the base document produces a duplicate.
    return kRequiredOnly.substr(0, kRequiredOnly.size() - 1) + "," + members + "}";
  };
  // The comma takes the column of the old brace, so the second "id" with its quotes fills end + 1
  // to end + 4. The duplicate is reported at its closing quote, before the value is read.
  const std::size_t end = kRequiredOnly.size();  // column of the closing brace
  struct Case {
    std::string input;
    std::string expected_prefix;
  };
  // Columns count the characters consumed when the error is found. In {"name":"n"} the missing id
  // shows only at the brace, column 12, and in {"kind":"world"} the bad variant ends at column 15.
  // An array is refused before its bracket is consumed, hence column 0. A second kind is called a
  // duplicate even though its null would be refused too.
  const Case cases[] = {
      {"{}", "missing field `id` at line 1 column 2"},
      {R"({"name":"n"})", "missing field `id` at line 1 column 12"},
      {"[]", "invalid type: sequence, expected struct Item at line 1 column 0"},
      {"5", "invalid type: integer `5`, expected struct Item at line 1 column 1"},
      {with(R"("favorite":null)"), "invalid type: null, expected a boolean"},
      {with(R"("tags":null)"), "invalid type: null, expected a sequence"},
      {with(R"("tags":[1])"), "invalid type: integer `1`, expected a string"},
      {with(R"("size":-1)"), "invalid value: integer `-1`, expected u64"},
      {with(R"("size":1.5)"), "invalid type: floating point `1.5`, expected u64"},
      {with(R"("content":{})"), "missing field `authors`"},
      {with(R"("content":[])"), "invalid type: sequence, expected struct ContentMetadata"},
      {with(R"("content":{"authors":[],"loaders":[]})"), "missing field `compatibility`"},
      {with(R"("id":"again")"), "duplicate field `id` at line 1 column " + std::to_string(end + 4)},
      {with(R"("kind":null)"), "duplicate field `kind`"},
      {R"({"kind":"world"})",
       "unknown variant `world`, expected one of `World`, `Version`, `Instance`, `ResourcePack`, `Mod`, "
       "`ShaderPack`, `DataPack` at line 1 column 15"},
      {R"({"kind":1})", "invalid type: integer `1`, expected enum ItemKind at line 1 column 9"},
  };
  for (const Case& c : cases) {
    const std::string message = error_text(parse_item(c.input));
    // rfind with position 0 tests only the start of the message, so cases that do not care about
    // the position can leave it out.
    EXPECT_EQ(message.rfind(c.expected_prefix, 0), 0u) << c.input << "\n  gave: " << message;
  }
}

TEST(ItemJson, NullAndMissingOptionalsAgree) {
  const auto with = [](const std::string& members) {
    return kRequiredOnly.substr(0, kRequiredOnly.size() - 1) + "," + members + "}";
  };
  // Only some of the optional keys are given as null. The others are absent in both documents, so
  // comparing the two items covers exactly the keys named here.
  auto nulls = parse_item(with(R"("size":null,"content":null,"game_dir":null,"icon":null,"last_opened_ms":null)"));
  auto missing = parse_item(kRequiredOnly);
  ASSERT_TRUE(nulls.ok()) << nulls.error().message();
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(*nulls, *missing);
  // Unknown keys with any well-formed value are ignored.
  auto extra = parse_item(with(R"("future":{"x":[null,true,{"y":-1e9}]},"other":"z")"));
  ASSERT_TRUE(extra.ok()) << extra.error().message();
  // Equality shows that the nested value was skipped as a whole: stopping inside it would have
  // upset the reading of the member after it.
  EXPECT_EQ(*extra, *missing);
}

TEST(ItemJson, PathWithoutUtf8FormCannotBeWritten) {
  Item item = full_item();
  item.icon = std::filesystem::path("/mc/\xff\xfe.png");
  auto failed = write_item(item);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "path contains invalid UTF-8 characters");

  using Spoil = void (*)(Item&);
  // Each function spoils one path of a fresh item, so a failure belongs to that path alone. \xc3
  // is a lead byte with nothing after it, and \x80 a continuation byte with no lead before it.
  const Spoil spoilers[] = {
      [](Item& i) { i.root = "/a/\xc3"; },
      [](Item& i) { i.path = "/a/\xed\xa0\x80"; },  // an encoded surrogate is not UTF-8 either
      [](Item& i) { i.game_dir = std::filesystem::path("/a/\x80"); },
  };
  for (const Spoil spoil : spoilers) {
    Item bad = full_item();
    spoil(bad);
    EXPECT_EQ(error_text(write_item(bad)), "path contains invalid UTF-8 characters");
  }

  // The same item can be written once the icon is gone, which shows that the icon was the only
  // reason for the first refusal.
  item.icon.reset();
  auto written = write_item(item);
  ASSERT_TRUE(written.ok());
  EXPECT_NE(written->find(R"("icon":null)"), std::string::npos);
}

TEST(ItemJson, TextsWithInvalidBytesAreWrittenReadably) {
  Item item = full_item();
  item.name = "bad\xff";
  auto text = write_item(item);
  ASSERT_TRUE(text.ok());
  auto back = parse_item(*text);
  ASSERT_TRUE(back.ok()) << back.error().message();
  // In contrast to a path, a text does not make writing fail: the bad byte becomes U+FFFD, which
  // is EF BF BD in UTF-8. The original byte is lost, so such a name does not survive a round trip.
  EXPECT_EQ(back->name, "bad\xEF\xBF\xBD");
}

// Plain bytes are copied in runs; every byte that needs a form of its own must be found at any offset.
TEST(JsonStringWriter, EscapesAndReplacementsAtEveryOffset) {
  struct Special {
    std::string raw;
    std::string written;
  };
  // The zero byte is built with an explicit count because a literal would give an empty string.
  // 0x7f and well-formed multibyte sequences are copied unchanged, while control characters below
  // 0x20 are escaped.
  const Special specials[] = {
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"\n", "\\n"},
      {"\t", "\\t"},
      {std::string(1, '\0'), "\\u0000"},
      {"\x1f", "\\u001f"},
      {"\x7f", "\x7f"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},
      {"\xff", "\xEF\xBF\xBD"},
      {"\xC3", "\xEF\xBF\xBD"},                                  // a sequence cut short by the end
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate is three bad bytes
  };
  for (const Special& special : specials) {
    // Offsets 0 to 20 place the special bytes before, across and after the 8 and 16 byte marks,
    // where code that copies in blocks would change its step.
    for (size_t offset = 0; offset <= 20; ++offset) {
      const std::string head(offset, 'h');
      // The cut sequence has to be the last thing in the input. With a tail it would be a lead
      // byte followed by a letter, which is a different case.
      const std::string tail = special.raw == "\xC3" ? "" : "tail";
      // The text already in the output has to survive: the function appends and adds both
      // quotation marks itself.
      std::string out = "prefix";
      append_json_string(out, head + special.raw + tail);
      EXPECT_EQ(out, "prefix\"" + head + special.written + tail + "\"") << "offset " << offset;
    }
  }
}

TEST(ItemKindTexts, NamesIndexTextsAndCodes) {
  const char* names[] = {"World", "Version", "Instance", "ResourcePack", "Mod", "ShaderPack", "DataPack"};
  const char* texts[] = {"world", "version", "instance", "resource_pack", "mod", "shader_pack", "data_pack"};
  for (int i = 0; i < 7; ++i) {
    // The position in kItemKinds, the enum value and the numeric code are the same number, so
    // reordering the kinds changes the codes too. Each kind also has two spellings, such as
    // ResourcePack by name and resource_pack in the index.
    const ItemKind kind = kItemKinds[static_cast<std::size_t>(i)];
    EXPECT_EQ(static_cast<int>(kind), i);
    EXPECT_EQ(item_kind_name(kind), names[i]);
    EXPECT_EQ(item_kind_index_text(kind), texts[i]);
    EXPECT_EQ(item_kind_from_index_text(texts[i]), kind);
    EXPECT_EQ(item_kind_from_code(i), kind);
    EXPECT_EQ(*match_item_kind_name(names[i]), kind);
  }
  // Codes run from 0 to 6, so 7 is the first one out of range. The checks after it show that the
  // two spellings are not interchangeable: World is no index text and world is no variant name.
  EXPECT_FALSE(item_kind_from_code(7));
  EXPECT_FALSE(item_kind_from_index_text("World"));
  EXPECT_EQ(error_text(match_item_kind_name("world")),
            "unknown variant `world`, expected one of `World`, `Version`, `Instance`, `ResourcePack`, `Mod`, "
            "`ShaderPack`, `DataPack`");
}

TEST(ItemFieldWriters, WriteSeparatorsKeysAndValues) {
  JsonWriter w;
  w.begin_object();
  // No comma is written by the test itself. The writers have to leave it out before the first
  // field and put it before each later one, even when the value is null.
  write_optional_text_field(w, "a", std::nullopt);
  write_optional_text_field(w, "b", std::string("x"));
  // The path writers report a result that has to be checked, since a path may have no UTF-8 form.
  ASSERT_TRUE(write_path_field(w, "c", "/p q").ok());
  ASSERT_TRUE(write_optional_path_field(w, "d", std::nullopt).ok());
  write_optional_i64_field(w, "e", -42);
  write_bool_field(w, "f", true);
  write_item_kind_field(w, ItemKind::ShaderPack);
  write_tags_field(w, {"t1", "t2"});
  write_content_field(w, std::nullopt);
  w.end_object();
  ASSERT_TRUE(w.finish().ok());
  EXPECT_EQ(w.take(), R"({"a":null,"b":"x","c":"/p q","d":null,"e":-42,"f":true,"kind":"ShaderPack","tags":["t1","t2"],)"
                      R"("content":null})");
}

}  // namespace
}  // namespace larkspan::records
