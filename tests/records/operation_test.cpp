// The operation records: journal and manifest files (pretty form), the compact plan form, reading rules.

#include <gtest/gtest.h>

#include <string>

#include "records/operation.hpp"
#include "support/error_texts.hpp"

namespace larkspan::records {
namespace {

using testing::error_text;

// Checks that plans, reports and backup manifests are written as exact JSON, and that reading them
// gives equal records or a precise error. write_pretty hands its text piece by piece to a sink,
// which the pretty helper gathers into one string, passing a failure on and dropping what was
// gathered; write_compact returns its text whole. Most tests start from copy_plan, change a few
// fields, then compare the text or read it back. Expected texts fix key order and spacing, so a
// change in either breaks them.
template <class Record>
Result<std::string> pretty(const Record& record) {
  std::string out;
  Status s = write_pretty(record, [&](std::string_view bytes) -> Status {
    out.append(bytes);
    return {};
  });
  if (!s) return s.error();
  return out;
}

// A directory of size 0 with no time and no hash; the two absent values show how optionals are
// written.
Entry folder_entry() { return Entry{"", true, 0, std::nullopt, std::nullopt}; }

// A plan with a single unit that has a destination. whole_instance and game_dir keep their
// defaults, which the journal test expects as false and null.
Plan copy_plan() {
  Unit unit;
  unit.item_id = "world:/mc/saves/w";
  unit.kind = ItemKind::World;
  unit.source = "/mc/saves/w";
  unit.destination = std::filesystem::path("/mc/saves/w (2)");
  unit.entries = {folder_entry()};
  return Plan{"1700000000000-42-0", Action::Copy, {unit}};
}

TEST(OperationJson, JournalAtStartIsPrettyWithEmptyOutcomes) {
  // No outcomes and not finished: the report as it stands before any unit has a result.
  const Report report{copy_plan(), {}, false};
  auto text = pretty(report);
  ASSERT_TRUE(text.ok());
  // Each level is indented by two spaces, an empty list stays on one line as [], and an absent
  // optional is written as null instead of being left out. The text ends at the closing brace,
  // without a line feed.
  EXPECT_EQ(*text,
            "{\n"
            "  \"plan\": {\n"
            "    \"id\": \"1700000000000-42-0\",\n"
            "    \"action\": \"Copy\",\n"
            "    \"units\": [\n"
            "      {\n"
            "        \"item_id\": \"world:/mc/saves/w\",\n"
            "        \"kind\": \"World\",\n"
            "        \"source\": \"/mc/saves/w\",\n"
            "        \"destination\": \"/mc/saves/w (2)\",\n"
            "        \"entries\": [\n"
            "          {\n"
            "            \"relative\": \"\",\n"
            "            \"directory\": true,\n"
            "            \"size\": 0,\n"
            "            \"modified_ms\": null,\n"
            "            \"hash\": null\n"
            "          }\n"
            "        ],\n"
            "        \"whole_instance\": false,\n"
            "        \"game_dir\": null\n"
            "      }\n"
            "    ]\n"
            "  },\n"
            "  \"outcomes\": [],\n"
            "  \"finished\": false\n"
            "}");
}

TEST(OperationJson, ManifestPrettyForm) {
  // The modification time is -1 to show that times are signed, unlike sizes. The source comes last
  // in the record and also last in the text.
  Backup backup{1,
                ItemKind::ResourcePack,
                "Faithful.zip",
                {Entry{"", false, 12, -1, std::string(64, 'a')}},
                "/mc/resourcepacks/Faithful.zip"};
  auto text = pretty(backup);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "{\n"
            "  \"format\": 1,\n"
            "  \"kind\": \"ResourcePack\",\n"
            "  \"name\": \"Faithful.zip\",\n"
            "  \"entries\": [\n"
            "    {\n"
            "      \"relative\": \"\",\n"
            "      \"directory\": false,\n"
            "      \"size\": 12,\n"
            "      \"modified_ms\": -1,\n"
            "      \"hash\": \"" +
                std::string(64, 'a') +
                "\"\n"
                "    }\n"
                "  ],\n"
                "  \"source\": \"/mc/resourcepacks/Faithful.zip\"\n"
                "}");
  // Equality after reading back covers the manifest's fields in one check, including the negative
  // time and the 64-character hash.
  auto back = read_backup(*text);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(*back, backup);
}

TEST(OperationJson, CompactPlanForm) {
  Plan plan = copy_plan();
  // Turns the journal's case round: the destination is now absent and the game directory present,
  // so both optionals are seen as null and as a path across the two forms.
  plan.action = Action::Recycle;
  plan.units[0].destination.reset();
  plan.units[0].whole_instance = true;
  plan.units[0].game_dir = std::filesystem::path("/mc");
  auto text = write_compact(plan);
  ASSERT_TRUE(text.ok());
  // The adjacent raw literals join into one line; the compact form has no space after a colon or
  // comma and no line breaks.
  EXPECT_EQ(*text,
            R"({"id":"1700000000000-42-0","action":"Recycle","units":[{"item_id":"world:/mc/saves/w","kind":"World",)"
            R"("source":"/mc/saves/w","destination":null,"entries":[{"relative":"","directory":true,"size":0,)"
            R"("modified_ms":null,"hash":null}],"whole_instance":true,"game_dir":"/mc"}]})");
}

TEST(OperationJson, ReportRoundTripThroughThePrettyForm) {
  Report report{copy_plan(), {}, true};
  // A second unit, copied from the first, makes the list's separators and the order of units
  // matter when the text is read back.
  report.plan.units.push_back(report.plan.units[0]);
  // The size is 2^64 - 1, which a double cannot hold exactly, so the round trip succeeds only if
  // sizes stay integers both ways.
  report.plan.units[1].entries.push_back(
      Entry{"region/r.0.0.mca", false, 18446744073709551615ull, 1700000000123, std::string(64, 'f')});
  // One success with a destination and one failure without. The second message holds a line feed,
  // quotes, a tab and a control byte, which JSON strings may not contain unescaped.
  report.outcomes = {Outcome{"/mc/saves/w", std::filesystem::path("/mc/saves/w (2)"), true, "复制完成"},
                     Outcome{"/a", std::nullopt, false, "line one\nline \"two\"\t\x01"}};
  // Goes through the whole list of actions, so a name that is written but not recognised on
  // reading would show up here.
  for (const Action action : kActions) {
    report.plan.action = action;
    auto text = pretty(report);
    ASSERT_TRUE(text.ok());
    // White space after the closing brace is accepted; other text there would be refused as
    // trailing characters.
    auto back = read_report(*text + "\n");  // the journal writer's closing line feed
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(*back, report);
  }
  auto text = pretty(report);
  EXPECT_NE(text->find(R"("message": "line one\nline \"two\"\t\u0001")"), std::string::npos);
  EXPECT_NE(text->find("复制完成"), std::string::npos);
}

TEST(OperationJson, LargeJournalIsStreamedInPieces) {
  Report report{copy_plan(), {}, false};
  // The hashes alone come to 5000 * 64 = 320000 bytes, meant to be more than the writer hands over
  // at once.
  for (int i = 0; i < 5000; ++i) {
    report.plan.units[0].entries.push_back(Entry{"f" + std::to_string(i), false, 1, 2, std::string(64, '0')});
  }
  int pieces = 0;
  std::string out;
  Status s = write_pretty(report, [&](std::string_view bytes) -> Status {
    ++pieces;
    out.append(bytes);
    return {};
  });
  ASSERT_TRUE(s.ok());
  // Asks only for more than one piece, so the size of a piece can change without breaking the
  // test.
  EXPECT_GT(pieces, 1);
  // The pieces joined in the order received must form the complete text; a lost or repeated piece
  // would fail here or in the comparison below.
  auto back = read_report(out);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(*back, report);

  // A failing sink stops the writer and its error is passed on unchanged.
  int calls = 0;
  Status failed = write_pretty(report, [&](std::string_view) -> Status {
    ++calls;
    // This same report needed several sink calls above, so a count of exactly one shows that the
    // writer made no further call after the failure.
    return Error("No space left on device (os error 28)");
  });
  EXPECT_EQ(error_text(failed), "No space left on device (os error 28)");
  EXPECT_EQ(calls, 1);
}

TEST(OperationJson, PathsWithoutUtf8FormAreRefused) {
  using Spoil = void (*)(Plan&);
  // Each function damages one path of an otherwise valid plan, so the refusal can come from that
  // field alone. The byte 0xFF never occurs in UTF-8. Lambdas without captures convert to the
  // plain function pointer type.
  const Spoil spoilers[] = {
      [](Plan& p) { p.units[0].source = "/\xff"; },
      [](Plan& p) { p.units[0].destination = std::filesystem::path("/\xff"); },
      [](Plan& p) { p.units[0].game_dir = std::filesystem::path("/\xff"); },
      [](Plan& p) { p.units[0].entries[0].relative = "a\xff"; },
  };
  for (const Spoil spoil : spoilers) {
    // A fresh plan for each round, so that damage from an earlier round cannot cause the error.
    Plan plan = copy_plan();
    spoil(plan);
    EXPECT_EQ(error_text(write_compact(plan)), "path contains invalid UTF-8 characters");
    // The same plan is refused inside a report too, with the same message as in the compact form.
    EXPECT_EQ(error_text(pretty(Report{plan, {}, false})), "path contains invalid UTF-8 characters");
  }
  // A backup has its own source path outside any unit, and so does an outcome; both are checked
  // separately, the outcome beside a sound plan.
  Backup backup{1, ItemKind::Mod, "m.jar", {folder_entry()}, "/mods/\xff.jar"};
  EXPECT_EQ(error_text(pretty(backup)), "path contains invalid UTF-8 characters");
  Outcome outcome{"/\xff", std::nullopt, true, "x"};
  EXPECT_EQ(error_text(pretty(Report{copy_plan(), {outcome}, false})), "path contains invalid UTF-8 characters");
}

TEST(OperationJson, MissingDestinationAndGameDirReadAsNull) {
  // Leaves out the keys for destination, game_dir, modified_ms and hash altogether, where the
  // writer would put null. Reading must treat both spellings as absent.
  const std::string unit_without =
      R"({"plan":{"id":"1","action":"Recycle","units":[{"item_id":"mod:/m","kind":"Mod","source":"/m",)"
      R"("entries":[{"relative":"","directory":false,"size":3}],"whole_instance":false}]},)"
      R"("outcomes":[{"source":"/m","success":true,"message":"移入回收站完成"}],"finished":true})";
  auto report = read_report(unit_without);
  ASSERT_TRUE(report.ok()) << report.error().message();
  EXPECT_FALSE(report->plan.units[0].destination);
  EXPECT_FALSE(report->plan.units[0].game_dir);
  EXPECT_FALSE(report->plan.units[0].entries[0].modified_ms);
  EXPECT_FALSE(report->plan.units[0].entries[0].hash);
  EXPECT_FALSE(report->outcomes[0].destination);
  // Writing the record again gives the explicit null, so a text without these keys does not come
  // back byte for byte.
  auto written = write_compact(report->plan);
  ASSERT_TRUE(written.ok());
  EXPECT_NE(written->find(R"("destination":null)"), std::string::npos);
  EXPECT_NE(written->find(R"("game_dir":null)"), std::string::npos);
}

TEST(OperationJson, ReadingRefusals) {
  // This plan is 37 bytes long. With the 8 bytes of {"plan": before it and the 14 of
  // ,"outcomes":[] after it, the closing brace is byte 60, where the missing finished is reported.
  const std::string plan = R"({"id":"1","action":"Copy","units":[]})";
  struct Case {
    std::string input;
    std::string expected;
  };
  // Several nested rows omit required fields as well, yet report the bad value: a value is checked
  // as it is read, while missing fields are noticed only at the closing brace. With
  // {"outcomes":[]} both plan and finished are missing, and plan is the one named.
  const Case reports[] = {
      {R"({"plan":)" + plan + R"(,"outcomes":[]})", "missing field `finished` at line 1 column 60"},
      {R"({"outcomes":[]})", "missing field `plan` at line 1 column 15"},
      {R"({"plan":{"id":"1","id":"2"}})", "duplicate field `id` at line 1 column 22"},
      {R"({"plan":{"id":"1","action":"copy"}})",
       "unknown variant `copy`, expected one of `Rename`, `Copy`, `Move`, `Backup`, `Recycle`, `Restore` "
       "at line 1 column 33"},
      {R"({"plan":[]})", "invalid type: sequence, expected struct Plan at line 1 column 8"},
      {R"({"plan":)" + plan + R"(,"outcomes":[],"finished":false}})", "trailing characters at line 1 column 78"},
      {R"({"plan":)" + plan + R"(,"outcomes":[5]})",
       "invalid type: integer `5`, expected struct Outcome at line 1 column 59"},
      {R"({"plan":{"units":[{"entries":[{"size":-1}]}]}})",
       "invalid value: integer `-1`, expected u64 at line 1 column 40"},
      {R"({"plan":{"units":[{"entries":[{"size":1.5}]}]}})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 41"},
      {R"({"plan":{"units":[{"entries":[{"relative":1}]}]}})",
       "invalid type: integer `1`, expected path string at line 1 column 43"},
      {R"({"plan":{"units":[{"whole_instance":"yes"}]}})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 41"},
      {R"({"plan":{"units":[{"kind":"Pack"}]}})",
       "unknown variant `Pack`, expected one of `World`, `Version`, `Instance`, `ResourcePack`, `Mod`, "
       "`ShaderPack`, `DataPack` at line 1 column 32"},
      {R"({"plan":{"units":{}}})", "invalid type: map, expected a sequence at line 1 column 17"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : reports) EXPECT_EQ(error_text(read_report(c.input)), c.expected) << c.input;

  // The format is a u32, so -1 and 2^32 are both refused as values out of range. The last row
  // lists the fields by position in an array, a form that is not accepted for a record.
  const Case backups[] = {
      {R"({"format":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 12"},
      {R"({"format":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 20"},
      {R"({"format":1,"kind":"Mod","name":"m","entries":[]})", "missing field `source` at line 1 column 49"},
      {R"([1,"Mod","m",[],"/s"])", "invalid type: sequence, expected struct Backup at line 1 column 0"},
  };
  for (const Case& c : backups) EXPECT_EQ(error_text(read_backup(c.input)), c.expected) << c.input;
}

TEST(OperationJson, ExtraKeysAreIgnoredAndLargestSizeReads) {
  // Unknown keys appear in the report, the plan and an entry, with a list, a string and null as
  // values. The size and time sit at the upper end of u64 and the lower end of i64, and an empty
  // item_id is allowed.
  auto report = read_report(
      R"({"note":[{"x":1}],"plan":{"id":"7","note":"n","action":"Backup","units":[{"item_id":"","kind":"DataPack",)"
      R"("source":"/s","destination":"/d","entries":[{"relative":"a","directory":false,)"
      R"("size":18446744073709551615,"modified_ms":-9223372036854775808,"hash":"h","x":null}],)"
      R"("whole_instance":false,"game_dir":"/g"}]},"outcomes":[],"finished":false})");
  ASSERT_TRUE(report.ok()) << report.error().message();
  EXPECT_EQ(report->plan.id, "7");
  EXPECT_EQ(report->plan.action, Action::Backup);
  EXPECT_EQ(report->plan.units[0].kind, ItemKind::DataPack);
  EXPECT_EQ(report->plan.units[0].entries[0].size, 18446744073709551615ull);
  EXPECT_EQ(report->plan.units[0].entries[0].modified_ms, INT64_MIN);
}

TEST(OperationJson, ActionNames) {
  // The order matters: a name's index must equal both its position in kActions and the action's
  // numeric code.
  const char* names[] = {"Rename", "Copy", "Move", "Backup", "Recycle", "Restore"};
  for (int i = 0; i < 6; ++i) {
    const Action a = kActions[static_cast<std::size_t>(i)];
    // Ties the enumerator's value to its place in the list, so reordering either one fails here.
    EXPECT_EQ(static_cast<int>(a), i);
    EXPECT_EQ(action_name(a), names[i]);
    EXPECT_EQ(action_from_code(i), a);
    EXPECT_EQ(*match_action_name(names[i]), a);
  }
  // Matching is exact: another case, a space on either side or an empty name is refused.
  for (const char* bad : {"copy", " Copy", "Copy ", "COPY", ""}) {
    // The message has no line or column, unlike the same error from read_report, because a bare
    // name is matched here and not a JSON text.
    EXPECT_EQ(error_text(match_action_name(bad)),
              std::string("unknown variant `") + bad +
                  "`, expected one of `Rename`, `Copy`, `Move`, `Backup`, `Recycle`, `Restore`");
  }
  // The codes run from 0 to 5, so 6 is the first that names no action.
  EXPECT_FALSE(action_from_code(6));
}

}  // namespace
}  // namespace larkspan::records
