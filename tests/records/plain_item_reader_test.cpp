// The quick reader of stored item records against the general one: the same view for every text it
// takes, and every text it is not sure of left to the general reader.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/item.hpp"
#include "records/plain_item_reader.hpp"

namespace larkspan::records {
namespace {

// The general reader's view of a whole text (pointing into `content` and `spill`), or nothing when it
// refuses the text.
std::optional<ItemView> general_view(std::string_view json, std::optional<ContentMetadata>& content, TextSpill& spill) {
  // The view that comes back points into `content` and `spill`, so the caller must keep both alive
  // while it uses the view. The tags go into a local list that is dropped here, so none of the
  // comparisons below covers them.
  JsonReader reader(json);
  ItemView view;
  std::vector<std::string> tags;
  // Two steps decide whether a text counts as read: the object itself, then finish() on whatever
  // follows it. A newline after the object passes, while an `x` or a second `{}` makes the whole
  // text refused.
  if (!read_item_view(reader, view, content, tags, spill)) return std::nullopt;
  if (!reader.finish()) return std::nullopt;
  return view;
}

// Compares field by field with EXPECT, so one run reports every field that differs. A field added
// to ItemView has to be added here as well, or a difference in it goes unnoticed.
void expect_same_view(const ItemView& a, const ItemView& b) {
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.source, b.source);
  EXPECT_EQ(a.root, b.root);
  EXPECT_EQ(a.path, b.path);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.folder, b.folder);
  EXPECT_EQ(a.game_dir, b.game_dir);
  EXPECT_EQ(a.ownership, b.ownership);
  EXPECT_EQ(a.version_id, b.version_id);
  EXPECT_EQ(a.game_version, b.game_version);
  EXPECT_EQ(a.loader, b.loader);
  EXPECT_EQ(a.size, b.size);
  EXPECT_EQ(a.size_complete, b.size_complete);
  EXPECT_EQ(a.modified_ms, b.modified_ms);
  EXPECT_EQ(a.last_played_ms, b.last_played_ms);
  EXPECT_EQ(a.metadata_status, b.metadata_status);
  EXPECT_EQ(a.icon, b.icon);
  EXPECT_EQ(a.preview_modified_ms, b.preview_modified_ms);
  EXPECT_EQ(a.available, b.available);
  // Only the flag is compared here. The metadata lives outside the view, so callers compare the
  // two ContentMetadata values themselves.
  EXPECT_EQ(a.has_content, b.has_content);
  EXPECT_EQ(a.preview_entry, b.preview_entry);
  EXPECT_EQ(a.favorite, b.favorite);
  EXPECT_EQ(a.last_opened_ms, b.last_opened_ms);
}

// The base record for both tests. The second test searches its written form for exact pieces such
// as `"size":4096`, `"source":"/mc","root":"/mc"` and `"last_played_ms":0`, so changing a value
// here means changing the matching cases there.
Item plain_world() {
  Item item;
  item.id = "world:/mc/saves/new world";
  item.kind = ItemKind::World;
  item.source = "/mc";
  item.root = "/mc";
  item.path = "/mc/saves/New World";
  item.name = "新的世界 Ω";
  item.folder = "New World";
  item.game_dir = std::filesystem::path("/mc");
  item.ownership = "共享目录 / 根目录文件";
  item.version_id = "1.20.1";
  item.size = 4096;
  item.size_complete = true;
  item.modified_ms = 1700000000000;
  // Zero is a set value and has to stay distinct from an absent time, which none_set in
  // written_items() covers.
  item.last_played_ms = 0;
  item.metadata_status = "已读取 level.dat";
  return item;
}

// Records as the program writes them, each of every kind and with every optional field both ways.
std::vector<Item> written_items() {
  std::vector<Item> items;
  // Going through kItemKinds gives each listed kind a record without naming it here.
  for (const ItemKind kind : kItemKinds) {
    Item item = plain_world();
    item.kind = kind;
    items.push_back(item);
  }
  Item all_set = plain_world();
  all_set.game_version = "1.20";
  all_set.loader = "fabric";
  all_set.icon = std::filesystem::path("/mc/saves/New World/icon.png");
  // Eighteen nines are 10^18 - 1. Any number of 18 digits fits a signed or unsigned 64-bit
  // integer, whereas 19 digits can overflow the signed one, whose largest value is
  // 9223372036854775807. The "19 digits" case below is one more than this value.
  all_set.preview_modified_ms = 999999999999999999;  // the most digits the quick reader takes
  all_set.available = false;
  items.push_back(all_set);
  // Content with every member filled, with lists of one and of two entries, so that the separators
  // between entries are read too.
  Item mod = plain_world();
  mod.kind = ItemKind::Mod;
  mod.content.emplace();
  mod.content->description = "A mod, été";
  mod.content->declared_id = "sodium";
  mod.content->declared_version = "0.5.3";
  mod.content->authors = {"JellySquid", "IMS"};
  mod.content->loaders = {"fabric"};
  mod.content->compatibility = {"minecraft >=1.20", "fabricloader >=0.14"};
  mod.content->preview_entry = "assets/sodium/icon.png";
  items.push_back(mod);
  // Content that is present but holds nothing. It must come back as an empty ContentMetadata and
  // not as no content at all.
  Item bare_pack = plain_world();
  bare_pack.kind = ItemKind::ResourcePack;
  bare_pack.content.emplace();
  items.push_back(bare_pack);
  // The opposite of all_set: the optional fields that plain_world() fills are cleared. The name
  // becomes an empty text, which is still a text and not null.
  Item none_set = plain_world();
  none_set.game_dir.reset();
  none_set.version_id.reset();
  none_set.size.reset();
  none_set.size_complete = false;
  none_set.modified_ms.reset();
  none_set.last_played_ms.reset();
  none_set.name.clear();
  items.push_back(none_set);
  return items;
}

TEST(PlainItemReader, ReadsEveryRecordAsWrittenAsTheGeneralReaderDoes) {
  for (const Item& item : written_items()) {
    SCOPED_TRACE(std::string(item_kind_name(item.kind)) + " " + item.name);
    auto json = write_item(item);
    ASSERT_TRUE(json.ok());
    // The spill and both contents are declared ahead of the views that may point into them, and
    // the written text stays alive for the whole round, because both views are read from it.
    TextSpill spill;
    std::optional<ContentMetadata> general_content;
    const std::optional<ItemView> general = general_view(*json, general_content, spill);
    ASSERT_TRUE(general.has_value());
    ItemView quick;
    std::optional<ContentMetadata> quick_content;
    ASSERT_TRUE(read_plain_item_view(*json, quick, quick_content)) << *json;
    expect_same_view(quick, *general);
    EXPECT_EQ(quick_content, general_content);
    // Made into a record, the view and its content are the record written (whose stored annotations
    // are the defaults).
    Item read = quick.to_item();
    // to_item() leaves the content out, so it is added before comparing. Checking against the
    // record that was written also catches a mistake that both readers share, which comparing them
    // with each other cannot.
    read.content = quick_content;
    EXPECT_EQ(read, item);
  }
}

// Each case changes one thing in a written record. The quick reader leaves all but two to the general
// reader, which takes some (escapes, white space, other key orders, large numbers) and refuses the
// others; the two it takes it reads as the general reader does.
TEST(PlainItemReader, LeavesEveryOtherFormToTheGeneralReader) {
  auto written = write_item(plain_world());
  ASSERT_TRUE(written.ok());
  const std::string json = *written;
  // Changes the first match only. `"New World"` with both quotes finds the folder, since in the
  // path the name follows a slash and not a quote. A piece that is not found fails the test and
  // leaves the text as it was, so a case cannot pass by testing an unchanged record unnoticed.
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = json;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // `quick_reads` is false unless a case says otherwise, so a new case expects the quick reader to
  // decline.
  struct Case {
    std::string name;
    std::string text;
    bool general_reads;
    bool quick_reads = false;
  };
  // Several cases sit at a limit. 18446744073709551615 is 2^64 - 1 and is read as a size, while
  // one more is refused; -5 is a valid time but -1 is no valid size. In the invalid UTF-8 case, C3
  // opens a two-byte sequence and 28 cannot continue it. The NUL case gives its length of 11 (two
  // quotes, eight letters and the NUL), because a plain literal would end at the NUL.
  const std::vector<Case> cases = {
      {"escape in a text", replaced("\"New World\"", "\"New\\u0020World\""), true},
      {"escaped quote", replaced("\"New World\"", "\"New \\\"World\\\"\""), true},
      {"white space", replaced("\"kind\":", "\"kind\" : "), true},
      {"leading white space", " " + json, true},
      {"trailing white space", json + "\n", true},
      {"keys in another order", replaced("\"source\":\"/mc\",\"root\":\"/mc\"", "\"root\":\"/mc\",\"source\":\"/mc\""),
       true},
      {"unknown key", replaced("{\"id\"", "{\"extra\":[1,{\"a\":null}],\"id\""), true},
      {"19 digits", replaced("\"size\":4096", "\"size\":1000000000000000000"), true},
      {"largest size", replaced("\"size\":4096", "\"size\":18446744073709551615"), true},
      {"negative time", replaced("\"last_played_ms\":0", "\"last_played_ms\":-5"), true},
      {"stored favourite", replaced("\"favorite\":false", "\"favorite\":true"), true, true},
      {"stored tags", replaced("\"tags\":[]", "\"tags\":[\"a\"]"), true},
      {"content",
       replaced("\"content\":null",
                "\"content\":{\"description\":null,\"declared_id\":null,\"declared_version\":null,"
                "\"authors\":[],\"loaders\":[],\"compatibility\":[],\"preview_entry\":\"pack.png\"}"),
       true, true},
      {"content keys in another order",
       replaced("\"content\":null",
                "\"content\":{\"declared_id\":null,\"description\":null,\"declared_version\":null,"
                "\"authors\":[],\"loaders\":[],\"compatibility\":[],\"preview_entry\":null}"),
       true},
      {"white space in a content list",
       replaced("\"content\":null",
                "\"content\":{\"description\":null,\"declared_id\":null,\"declared_version\":null,"
                "\"authors\":[\"a\", \"b\"],\"loaders\":[],\"compatibility\":[],\"preview_entry\":null}"),
       true},
      {"escape in a content text",
       replaced("\"content\":null",
                "\"content\":{\"description\":\"a\\nb\",\"declared_id\":null,"
                "\"declared_version\":null,\"authors\":[],\"loaders\":[],\"compatibility\":[],"
                "\"preview_entry\":null}"),
       true},
      {"content without its preview key",
       replaced("\"content\":null",
                "\"content\":{\"description\":null,\"declared_id\":null,\"declared_version\":null,"
                "\"authors\":[],\"loaders\":[],\"compatibility\":[]}"),
       true},
      {"null for a content list",
       replaced("\"content\":null",
                "\"content\":{\"description\":null,\"declared_id\":null,\"declared_version\":null,"
                "\"authors\":null,\"loaders\":[],\"compatibility\":[],\"preview_entry\":null}"),
       false},
      {"trailing comma in a content list",
       replaced("\"content\":null",
                "\"content\":{\"description\":null,\"declared_id\":null,\"declared_version\":null,"
                "\"authors\":[\"a\",],\"loaders\":[],\"compatibility\":[],\"preview_entry\":null}"),
       false},
      {"content as a list", replaced("\"content\":null", "\"content\":[]"), false},
      {"missing optional key", replaced("\"loader\":null,", ""), true},
      {"size beyond u64", replaced("\"size\":4096", "\"size\":18446744073709551616"), false},
      {"negative size", replaced("\"size\":4096", "\"size\":-1"), false},
      {"fraction", replaced("\"size\":4096", "\"size\":4096.0"), false},
      {"exponent", replaced("\"size\":4096", "\"size\":4e3"), false},
      {"leading zero", replaced("\"size\":4096", "\"size\":04096"), false},
      {"number as text", replaced("\"size\":4096", "\"size\":\"4096\""), false},
      {"unknown kind", replaced("\"World\"", "\"Planet\""), false},
      {"kind in lower case", replaced("\"World\"", "\"world\""), false},
      {"missing required key", replaced("\"folder\":\"New World\",", ""), false},
      {"repeated key", replaced("\"source\":\"/mc\"", "\"source\":\"/mc\",\"source\":\"/mc\""), false},
      {"invalid UTF-8", replaced("\"New World\"", "\"New \xC3\x28World\""), false},
      {"control character", replaced("\"New World\"", "\"New\tWorld\""), false},
      {"NUL byte", replaced("\"New World\"", std::string("\"New\0World\"", 11)), false},
      {"null for a required text", replaced("\"name\":\"新的世界 Ω\"", "\"name\":null"), false},
      {"text for a flag", replaced("\"available\":true", "\"available\":\"true\""), false},
      {"short literal", replaced("\"available\":true", "\"available\":tru"), false},
      {"trailing characters", json + "x", false},
      {"second object", json + "{}", false},
      {"cut short", json.substr(0, json.size() / 2), false},
      {"cut before the brace", json.substr(0, json.size() - 1), false},
      {"array", "[" + json + "]", false},
      {"empty", "", false},
  };
  // Each case gets its own spill, contents and view, so nothing read for one case can show up in
  // the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextSpill spill;
    std::optional<ContentMetadata> general_content;
    const std::optional<ItemView> general = general_view(c.text, general_content, spill);
    // EXPECT lets the remaining cases run after a mismatch.
    EXPECT_EQ(general.has_value(), c.general_reads) << c.text;
    ItemView quick;
    std::optional<ContentMetadata> quick_content;
    EXPECT_EQ(read_plain_item_view(c.text, quick, quick_content), c.quick_reads) << c.text;
    // Views are compared only where the quick reader is expected to take the text; what it leaves
    // in `quick` after declining is not looked at. Testing `general` as well avoids dereferencing
    // an empty optional when the general reader has unexpectedly refused.
    if (c.quick_reads && general) {
      expect_same_view(quick, *general);
      EXPECT_EQ(quick_content, general_content);
    }
  }
}

}  // namespace
}  // namespace larkspan::records
