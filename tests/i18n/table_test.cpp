/*
 * Checks the built-in dictionary from Chinese keys to English texts in three stages: the raw bytes
 * of the embedded document, the entries parsed from it, and the template list made from the
 * entries that hold placeholders. The small scanning helpers at the top feed the shape checks. The
 * process-wide table is not the document alone, since the Linux texts may add keys, so sizes are
 * checked separately for each. The fixed counts mirror the document: adding or removing an entry,
 * placeholder or line feed means updating them too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "i18n/i18n.hpp"
#include "i18n/linux_facts.hpp"

namespace larkspan::i18n {
namespace {

// Scans left to right, resuming where the last match ended, so the result keeps text order and
// repeats. "{name} x {} {}" gives "{name}", "{}", "{}", braces included.
std::vector<std::string> placeholders(std::string_view text) {
  std::vector<std::string> found;
  std::size_t offset = 0;
  while (auto match = placeholder_regex().find(text, offset)) {
    found.emplace_back(text.substr(match->first, match->second - match->first));
    offset = match->second;
  }
  return found;
}

// Counts occurrences that do not overlap. The piece must not be empty, because the search moves on
// by its length.
std::size_t count(std::string_view text, std::string_view piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), one per character. "键" is
// three bytes but counts as 1.
std::size_t code_points(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Splits at line feeds and keeps empty pieces: "a\n" gives "a" and "", and an empty text gives one
// empty line. The shape check depends on seeing these empty edges.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

bool is_template(const EnglishTable::Entry& entry) { return !placeholders(entry.key).empty(); }

// The placeholders of an English text as its key writes them: a count's two forms, "{files|file|files}",
// left out. A count with anything but two forms, or an empty one, is kept whole and so differs from the key.
std::vector<std::string> placeholders_without_forms(std::string_view text) {
  std::vector<std::string> found = placeholders(text);
  for (std::string& p : found) {
    const std::size_t bar = p.find('|');
    if (bar == std::string::npos) continue;
    // For "{files|file|files}" the first bar is at 6 and the size is 18, so the forms are the 10
    // characters "file|files". The 2 taken off are the bar and the closing brace.
    const std::string forms = p.substr(bar + 1, p.size() - bar - 2);
    const std::size_t middle = forms.find('|');
    if (middle == std::string::npos || middle == 0 || middle + 1 == forms.size() ||
        forms.find('|', middle + 1) != std::string::npos) {
      continue;
    }
    // "{files|file|files}" becomes "{files}" and "{|file|files}" becomes "{}", the way the Chinese
    // key writes them.
    p = p.substr(0, bar) + "}";
  }
  return found;
}

TEST(TableDocument, HasTheStoredForm) {
  std::string_view doc = embedded_table_document();
  ASSERT_GE(doc.size(), 6u);
  EXPECT_NE(static_cast<unsigned char>(doc[0]), 0xEF) << "no byte-order mark";
  ASSERT_TRUE(doc.starts_with("{\r\n"));
  ASSERT_TRUE(doc.ends_with("\r\n}\r\n"));
  EXPECT_EQ(count(doc, "\r\n"), count(doc, "\n")) << "every line ends with CR LF";
  EXPECT_EQ(count(doc, "\\n"), 130u);
  // Equal counts of backslashes and of "\n" escapes mean that no backslash starts anything else.
  EXPECT_EQ(count(doc, "\\"), 130u) << "\\n is the only escape";
  EXPECT_EQ(count(doc, "\t"), 0u);

  // Cuts off the 3 bytes of "{\r\n" and the 5 bytes of "\r\n}\r\n", leaving one member per line
  // without a final line break.
  std::string_view body = doc.substr(3, doc.size() - 3 - 5);
  std::size_t members = 0;
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t end = body.find("\r\n", start);
    std::string_view line = body.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    bool last = end == std::string_view::npos;
    ++members;
    EXPECT_TRUE(line.starts_with("  \"")) << line;
    EXPECT_TRUE(last ? line.ends_with("\"") : line.ends_with("\",")) << line;
    EXPECT_EQ(count(line, "\": \""), 1u) << line;
    // Two quotes around the key and two around the value. As the only escape is the line feed, a
    // fifth quote would mean a quote inside a text.
    EXPECT_EQ(count(line, "\""), 4u) << line;
    if (last) break;
    start = end + 2;
  }
  EXPECT_EQ(members, 580u);
}

TEST(TableDocument, ReadsInto580UniqueEntriesAnd145Templates) {
  auto table = parse_table(embedded_table_document());
  ASSERT_TRUE(table.ok()) << table.error().chain();
  EXPECT_EQ(table->size(), 580u);
  std::set<std::string> keys;
  for (const auto& e : table->entries()) keys.insert(e.key);
  EXPECT_EQ(keys.size(), 580u);
  auto templates = prepare_templates(*table);
  ASSERT_TRUE(templates.ok()) << templates.error().chain();
  EXPECT_EQ(templates->size(), 145u);
  std::size_t linux_only = 0;  // the Linux texts add keys of their own to the process-wide table
  // A fact whose key the document already holds adds no entry of its own, so only the missing keys
  // raise the expected size.
  for (const LinuxFacts::Fact& fact : linux_facts().facts()) linux_only += table->find(fact.key) == nullptr ? 1 : 0;
  EXPECT_EQ(english_table().size(), 580u + linux_only);
  EXPECT_EQ(template_list().size(), 145u);
}

TEST(TableDocument, HoldsThePlaceholdersLineFeedsAndLengthsItDeclares) {
  const EnglishTable& table = english_table();
  std::map<std::string, int> by_text;
  std::size_t total = 0, flagged = 0, flagged_templates = 0;
  std::size_t with_feed = 0, templates_with_feed = 0, leading_feed = 0, trailing_feed = 0;
  std::size_t longest_chars = 0, longest_bytes = 0;
  for (const auto& e : table.entries()) {
    std::size_t flagged_here = 0;
    for (const auto& p : placeholders(e.key)) {
      ++by_text[p];
      ++total;
      std::string name = p.substr(1, p.size() - 2);
      // Drops the format part so that both spellings count under one name: "{error:#}" becomes
      // "error". "{:08X}" becomes an empty name, which is not flagged.
      name = name.substr(0, name.find(':'));
      // These names mark values that are themselves translated when the template is applied; other
      // captured values normally stay as they are.
      if (name == "e" || name == "error" || name == "ownership" || name == "message" || name == "text") ++flagged_here;
    }
    flagged += flagged_here;
    if (flagged_here > 0) ++flagged_templates;
    if (e.key.find('\n') != std::string::npos) {
      ++with_feed;
      if (is_template(e)) ++templates_with_feed;
    }
    if (e.key.starts_with('\n')) ++leading_feed;
    if (e.key.ends_with('\n')) ++trailing_feed;
    // The byte length belongs to the key with the most characters, and on a tie the first such key
    // stays.
    if (code_points(e.key) > longest_chars) {
      longest_chars = code_points(e.key);
      longest_bytes = e.key.size();
    }
  }
  EXPECT_EQ(total, 214u);
  std::map<std::string, int> expected{{"{}", 151},      {"{error}", 10},  {"{e}", 6},         {"{error:#}", 7},
                                      {"{e:#}", 4},     {"{name}", 4},    {"{files}", 3},     {"{id}", 3},
                                      {"{exit}", 2},    {"{:08X}", 2},    {"{path}", 2},      {"{ownership}", 2},
                                      {"{version}", 2}, {"{field}", 1},   {"{key}", 1},       {"{loader}", 1},
                                      {"{message}", 1}, {"{seconds}", 1}, {"{directory}", 1}, {"{text}", 9},
                                      {"{list}", 1}};
  // Compares the whole map, so a new spelling fails as surely as a changed count. The counts add
  // up to the 214 checked above.
  EXPECT_EQ(by_text, expected);
  // From the map: {error} 10, {error:#} 7, {e} 6, {e:#} 4, {ownership} 2, {message} 1 and {text} 9
  // make 39. Only 37 keys hold them, so some key has more than one.
  EXPECT_EQ(flagged, 39u);
  EXPECT_EQ(flagged_templates, 37u);
  EXPECT_EQ(with_feed, 19u);
  EXPECT_EQ(templates_with_feed, 13u);
  EXPECT_EQ(leading_feed, 8u);
  EXPECT_EQ(trailing_feed, 8u);
  EXPECT_EQ(longest_chars, 153u);
  EXPECT_EQ(longest_bytes, 441u);
}

// Tokens that must survive translation: numbers, file names, key names and launcher names.
std::vector<std::string> fixed_tokens(const std::string& key) {
  static const Regex token =
      std::move(
          Regex::compile(R"([0-9]+|[A-Za-z0-9_]+(\.[A-Za-z0-9_]+)+|PCL2|PCL CE|HMCL|F[0-9]+|Ctrl\+[A-Za-z]+|Delete)"))
          .value();
  std::string without = key;
  std::string stripped;
  std::size_t offset = 0;
  for (const auto& p : placeholders(key)) {
    std::size_t at = without.find(p, offset);
    // Each placeholder is replaced by a space. Its own characters, such as the 08 in "{:08X}",
    // then give no token, and the texts on both sides cannot join: "1{}2" must not read as 12.
    stripped += without.substr(offset, at - offset) + " ";
    offset = at + p.size();
  }
  stripped += without.substr(offset);
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (auto found = token.find(stripped, at)) {
    tokens.push_back(stripped.substr(found->first, found->second - found->first));
    at = found->second;
  }
  return tokens;
}

TEST(TableDocument, EveryEnglishTextKeepsTheShapeOfItsKey) {
  for (const auto& e : english_table().entries()) {
    SCOPED_TRACE(e.key);
    EXPECT_FALSE(e.english.empty());
    // The window fills the real data folder into the Linux text of the one that named LocalAppData.
    if (e.key == "移除目录仅删除本程序的索引关联；数据与缓存位于 Windows LocalAppData。") continue;
    // Order matters as well as content, because values are filled in by position.
    EXPECT_EQ(placeholders_without_forms(e.english), placeholders(e.key));
    if (!is_template(e)) {
      EXPECT_EQ(e.english.find_first_of("{}"), std::string::npos);
    }
    std::vector<std::string> key_lines = lines_of(e.key);
    std::vector<std::string> english_lines = lines_of(e.english);
    // Stops here on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(english_lines.size(), key_lines.size());
    for (std::size_t i = 0; i < key_lines.size(); ++i) {
      // Wording may differ, but blank lines, including those from a leading or trailing line feed,
      // must sit in the same places.
      EXPECT_EQ(english_lines[i].empty(), key_lines[i].empty()) << "line " << i;
    }
    if (e.key != "（默认）") {  // the only fragment that gains a leading space in English
      EXPECT_EQ(e.english.starts_with(' '), e.key.starts_with(' '));
    }
    EXPECT_EQ(e.english.ends_with(' '), e.key.ends_with(' '));
    if (e.key.starts_with("；")) {
      EXPECT_TRUE(e.english.starts_with("; ")) << e.english;
    }
    // Checks presence only; a token may move within the English sentence.
    for (const auto& token : fixed_tokens(e.key)) {
      EXPECT_NE(e.english.find(token), std::string::npos) << token << " missing from " << e.english;
    }
    EXPECT_EQ(e.key.find_first_of("\\\"\t\r"), std::string::npos);
    EXPECT_EQ(e.english.find_first_of("\\\"\t\r"), std::string::npos);
  }
  EXPECT_EQ(*english_table().find("（默认）"), " (default)");
  EXPECT_EQ(*english_table().find("已勾选 "), "Selected ");
}

TEST(TableDocument, EachTemplateGivesItsEnglishForItsOwnKey) {
  for (const auto& e : english_table().entries()) {
    if (!is_template(e)) continue;
    SCOPED_TRACE(e.key);
    // The second value holds a line feed, so a capture must be able to cross lines. Neither value
    // has a translation, so flagged placeholders give it back unchanged and the plain fill of the
    // English text is the right expectation.
    for (const std::string value : {"q", "q\nz"}) {
      std::size_t n = placeholders(e.key).size();
      std::vector<std::string> values(n, value);
      EXPECT_EQ(translate(fill(e.key, values), true), fill(e.english, values));
    }
  }
}

TEST(Templates, AreOrderedByFixedTextThenDocumentOrder) {
  const EnglishTable& table = english_table();
  std::map<std::string, std::size_t> position;  // English text of each template -> document position
  for (std::size_t i = 0; i < table.entries().size(); ++i) {
    if (is_template(table.entries()[i])) {
      // The lookups below use the English text as the key, so two templates sharing one would hide
      // each other.
      ASSERT_TRUE(position.emplace(table.entries()[i].english, i).second) << "template English texts are unique";
    }
  }
  const auto& list = template_list();
  EXPECT_EQ(list.front().literal_len, 435u);
  EXPECT_EQ(list.back().literal_len, 6u);
  for (std::size_t i = 1; i < list.size(); ++i) {
    EXPECT_GE(list[i - 1].literal_len, list[i].literal_len);
    // Among templates with equal fixed text the earlier one in the document must come first, which
    // makes the choice between them predictable.
    if (list[i - 1].literal_len == list[i].literal_len) {
      EXPECT_LT(position[list[i - 1].english_text], position[list[i].english_text]) << list[i].english_text;
    }
  }
  auto find = [&](const std::string& english) -> const Template& {
    auto it = std::find_if(list.begin(), list.end(), [&](const Template& t) { return t.english_text == english; });
    EXPECT_NE(it, list.end()) << english;
    return *it;
  };
  const Template& worked = find("Scan failed: {error:#}");
  // The fixed text is measured in UTF-8 bytes of the Chinese key, not of the English: "扫描失败：" is 5
  // characters of 3 bytes, so 15.
  EXPECT_EQ(worked.literal_len, 15u);
  EXPECT_EQ(worked.translate_flags, std::vector<bool>{true});
  // "pack.mcmeta 无法解析：" has 12 + 15 = 27 bytes, while the general form keeps only the space and
  // the same 15, so 16. The specific template therefore stands ahead of the general one.
  EXPECT_EQ(find("Cannot parse pack.mcmeta: {error}").literal_len, 27u);
  EXPECT_EQ(find("Cannot parse {name}: {error}").literal_len, 16u);
  // One flag per placeholder in order: the file name is kept, the error is translated.
  EXPECT_EQ(find("Cannot parse {name}: {error}").translate_flags, (std::vector<bool>{false, true}));
  EXPECT_EQ(find("\n{}\nSource: {}\nTarget: {}\n{|file|files} · {}\n").literal_len, 34u);
  EXPECT_EQ(find("{|file|files} · {}").literal_len, 14u);
  // Here 12 + 1 + 15 + 1 = 29 bytes, both line feeds included, which puts the two-line plan before
  // the single "计划源：" template with 12.
  EXPECT_EQ(find("Planned source: {}\nPlanned target: {text}\n").literal_len, 29u);
  EXPECT_EQ(find("Planned source: {}").literal_len, 12u);
  EXPECT_EQ(find("{ownership} · World {}").translate_flags, (std::vector<bool>{true, false}));
}

TEST(ParseTable, AcceptsOnlyOneObjectOfStrings) {
  struct Bad {
    const char* what;
    std::string document;
  };
  // Each document breaks one rule. A repeated key is refused even though many JSON readers would
  // let the last value win.
  for (const Bad& bad : std::vector<Bad>{{"array", "[\"a\"]"},
                                         {"number value", R"({"a": 1})"},
                                         {"null value", R"({"a": null})"},
                                         {"nested object", R"({"a": {"b": "c"}})"},
                                         {"array value", R"({"a": ["b"]})"},
                                         {"text after the object", "{\"a\": \"b\"} x"},
                                         {"second object", R"({"a": "b"}{})"},
                                         {"unterminated", R"({"a": "b")"},
                                         {"invalid UTF-8", "{\"a\": \"\xff\"}"},
                                         {"duplicate key", R"({"a": "b", "a": "c"})"},
                                         {"empty", ""}}) {
    auto table = parse_table(bad.document);
    ASSERT_FALSE(table.ok()) << bad.what;
    // The outer message is the same for each failure; the detail sits in the cause, which the
    // chain appends after a colon.
    EXPECT_EQ(table.error().message(), "内置翻译词典格式错误") << bad.what;
    ASSERT_NE(table.error().cause(), nullptr) << bad.what;
    EXPECT_TRUE(table.error().chain().starts_with("内置翻译词典格式错误: ")) << bad.what;
  }
  // Spaces, tabs and line breaks after the object are allowed. The document holds backslash and n,
  // which must be read as one line feed.
  auto ok = parse_table("{\r\n  \"键\": \"key\\nline\",\r\n  \"b\": \"c\"\r\n}\r\n \t");
  ASSERT_TRUE(ok.ok()) << ok.error().chain();
  EXPECT_EQ(ok->size(), 2u);
  EXPECT_EQ(*ok->find("键"), "key\nline");
  EXPECT_EQ(ok->entries()[1].key, "b");
  // Lookup is exact, so a trailing space makes a different key.
  EXPECT_EQ(ok->find("键 "), nullptr);
}

}  // namespace
}  // namespace larkspan::i18n
