// The index's LIKE must decide exactly as SQLite's own: every case is run through an index connection
// and through a plain in-memory connection with the built-in LIKE, and the two results compared.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "index/like_match.hpp"
#include "item_fixture.hpp"

namespace larkspan::index {
namespace {

using testing::IndexTest;

// NULL result, 0, 1, or the error text.
struct Outcome {
  // Empty together with an empty error means SQL NULL; with an error set it carries no result.
  std::optional<int64_t> value;
  std::string error;
  // Error texts are compared too, so both connections must fail with the same message, not merely
  // both fail.
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  if (!o.error.empty()) return out << "error: " << o.error;
  return out << (o.value ? std::to_string(*o.value) : std::string("NULL"));
}

// An argument: text (bytes, NUL included when given), NULL or an integer.
struct Arg {
  enum class Type { Text, Null, Integer } type = Type::Text;
  std::string text;
  int64_t integer = 0;
};

// The string's length travels with it, so a NUL byte inside the text is kept.
Arg text(std::string bytes) { return Arg{Arg::Type::Text, std::move(bytes), 0}; }
Arg null() { return Arg{Arg::Type::Null, {}, 0}; }
Arg integer(int64_t value) { return Arg{Arg::Type::Integer, {}, value}; }

// Parameter indexes start at 1. SQLITE_TRANSIENT makes SQLite copy the bytes, so the argument need
// not outlive the call.
void bind(sqlite3_stmt* statement, int index, const Arg& arg) {
  switch (arg.type) {
    case Arg::Type::Text:
      sqlite3_bind_text64(statement, index, arg.text.data(), arg.text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    case Arg::Type::Null: sqlite3_bind_null(statement, index); break;
    case Arg::Type::Integer: sqlite3_bind_int64(statement, index, arg.integer); break;
  }
}

Outcome evaluate(sqlite3* db, const Arg& value, const Arg& pattern, const Arg& escape) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT ?1 LIKE ?2 ESCAPE ?3", -1, &raw, nullptr) != SQLITE_OK) {
    return Outcome{std::nullopt, std::string("prepare: ") + sqlite3_errmsg(db)};
  }
  // Finalizes the statement on each return below; the error message is copied into the Outcome
  // before that happens.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
  bind(raw, 1, value);
  bind(raw, 2, pattern);
  bind(raw, 3, escape);
  const int rc = sqlite3_step(raw);
  // The escape is a bound parameter, so a bad one, or an overlong pattern, is reported when the
  // statement runs and not when it is prepared.
  if (rc != SQLITE_ROW) return Outcome{std::nullopt, sqlite3_errmsg(db)};
  if (sqlite3_column_type(raw, 0) == SQLITE_NULL) return Outcome{};
  return Outcome{sqlite3_column_int64(raw, 0), {}};
}

class LikeMatch : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    ASSERT_EQ(sqlite3_open(":memory:", &builtin_), SQLITE_OK);
  }
  // evaluate finalizes its statements, so none is left to keep the connection from closing.
  void TearDown() override { sqlite3_close(builtin_); }

  void expect_same(const Arg& value, const Arg& pattern, const Arg& escape) {
    const Outcome ours = evaluate(index().connection().handle(), value, pattern, escape);
    const Outcome expected = evaluate(builtin_, value, pattern, escape);
    EXPECT_EQ(ours, expected) << "text [" << value.text << "] pattern [" << pattern.text << "] escape [" << escape.text
                              << "]";
  }

  // Starts as null because TearDown also runs after a failed SetUp, and sqlite3_close does nothing
  // with a null pointer.
  sqlite3* builtin_ = nullptr;
};

TEST_F(LikeMatch, AgreesWithSqliteOnChosenCases) {
  const std::string bs = "\\";
  // Some literals are split because a hex escape takes in every hex digit after it: unsplit, the c
  // and d after \xFF would become part of the escape. The text with a NUL needs its explicit
  // length of 5, or it would end at "ab".
  const std::vector<std::string> texts = {
      "",
      "dragon forest",
      "Dragon FOREST keep",
      "the dragon  forest",
      "50% done",
      "500 blocks",
      "a_b",
      "axb",
      "back\\slash",
      "привет мир",
      "Привет Мир",
      "élan",
      "Élan",
      "ab\xFF"
      "cd",
      "\xC3",
      "\xC3\xA9t\xC3\xA9",
      "\x80"
      "abc",
      std::string("ab\0cd", 5),
      "%",
      "_",
      "\\",
      "aaa",
      "ab",
  };
  // With a backslash as escape, %50\%% matches "50% done" but not "500 blocks". The built-in LIKE
  // folds ASCII letters only, so %мир% matches "привет мир" but not "Привет Мир". Some patterns
  // end in a lone escape with nothing after it.
  const std::vector<std::string> patterns = {
      "%%",
      "%",
      "",
      "%dragon forest%",
      "%DRAGON%",
      "%dragon%forest%",
      "dragon%",
      "%forest",
      "%50\\%%",
      "%a\\_b%",
      "%k\\\\s%",
      "%мир%",
      "%МИР%",
      "%élan%",
      "%ÉLAN%",
      "%\xFF%",
      "%\xC3%",
      "%b\xFF"
      "c%",
      "_",
      "__",
      "%_%",
      "a_",
      "%a",
      "a%",
      "\\%",
      "%\\",
      "%\\%",
      "%ab\\",
      "%cd%",
      "%b%",
      "%%ab%%",
      "%a%b%",
      "%\xC3\xA9%",
      "%t\xC3\xA9%",
      "%\x80%",
  };
  // Two of these are wildcards themselves, which changes what the patterns mean, and é is one
  // character made of two bytes.
  const std::vector<std::string> escapes = {bs, "%", "_", "x", "é"};
  for (const auto& t : texts) {
    for (const auto& p : patterns) {
      for (const auto& e : escapes) expect_same(text(t), text(p), text(e));
    }
  }
}

TEST_F(LikeMatch, AgreesWithSqliteOnNullsErrorsAndOtherTypes) {
  expect_same(null(), text("%a%"), text("\\"));
  expect_same(text("a"), null(), text("\\"));
  expect_same(text("a"), text("%a%"), null());
  expect_same(text("a"), text("%a%"), text(""));
  expect_same(text("a"), text("%a%"), text("ab"));
  // é followed by a stray continuation byte: whether this counts as a single character is for
  // SQLite to decide.
  expect_same(text("a"), text("%a%"), text("\xC3\xA9\xA9"));
  expect_same(integer(12345), text("%23%"), text("\\"));
  expect_same(text("12345"), integer(2), text("\\"));
  // The integer 5 becomes the escape "5", so the pattern means anything followed by a literal
  // percent sign, which "a5b" does not end with.
  expect_same(text("a5b"), text("%5%"), integer(5));
  // At 50,002 bytes the pattern is just over SQLite's default limit of 50,000, so this compares an
  // error.
  const std::string long_pattern = "%" + std::string(50000, 'a') + "%";
  expect_same(text("aaa"), text(long_pattern), text("\\"));
}

TEST_F(LikeMatch, AgreesWithSqliteOnRandomTextsAndPatterns) {
  // A small alphabet in which wildcards, escapes, case pairs and broken UTF-8 meet often.
  const std::vector<std::string> pieces = {"a", "A",    "b",    "B",    "%", "_",  "\\", "é",
                                           "É", "\xC3", "\xFF", "\x80", " ", "ab", "ba"};
  // The fixed seed gives the same cases on each run, so a failure can be repeated.
  std::mt19937 random(7);
  // Joins zero to max_pieces pieces, so empty strings occur. Neighbours can combine: \xC3 followed
  // by \x80 forms one valid character, while either alone is broken.
  auto make = [&](int max_pieces) {
    std::string s;
    const int count = std::uniform_int_distribution<int>(0, max_pieces)(random);
    for (int i = 0; i < count; ++i) s += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
    return s;
  };
  for (int i = 0; i < 4000; ++i) {
    const std::string t = make(24);
    std::string p = make(5);
    if (i % 2 == 0) p = "%" + p + "%";  // the list query's shape
    expect_same(text(t), text(p), text(i % 3 == 0 ? "_" : "\\"));
    // Stops at the first mismatch instead of printing thousands.
    if (HasFailure()) return;
  }
}

TEST_F(LikeMatch, SubstringSearchSeesEveryPositionOfLongTexts) {
  // Long enough for the block-wise search, with the literal at every offset and cut off at the end.
  const std::string filler(70, 'x');
  // Runs from 0 to 70 inclusive, so the literal is also tried at the very start and the very end
  // of the filler.
  for (size_t at = 0; at <= filler.size(); ++at) {
    std::string t = filler;
    t.insert(at, "DrAgOn");
    EXPECT_TRUE(like_matches("%dragon%", t.c_str(), '\\')) << at;
    // The text is cut right before the inserted word, leaving a y and then only x's; the y shifts
    // them by one byte. The next check differs from the word in its last letter alone.
    EXPECT_FALSE(like_matches("%dragonx%x%", ("y" + t.substr(0, at)).c_str(), '\\')) << at;
    EXPECT_FALSE(like_matches("%dragoo%", t.c_str(), '\\')) << at;
  }
  // Here the text ends one letter short of the literal, so a search must not accept the partial
  // match or read on past the end. The last check is the opposite: a literal that ends exactly
  // with the text is found.
  const std::string cut = filler + "drago";
  EXPECT_FALSE(like_matches("%dragon%", cut.c_str(), '\\'));
  EXPECT_TRUE(like_matches("%ogard%", (filler + "ogard").c_str(), '\\'));
}

}  // namespace
}  // namespace larkspan::index
