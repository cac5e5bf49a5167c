// A new item list on the content page: stale answers, the page filters, the game-directory choice,
// the option lists and counts, the ticks, the rows and the selection.
#include "content_fixture.hpp"

#include <QDateTime>

#include <algorithm>

#include <cstdlib>
#include <ctime>
#include <limits>

#include "shell/content_rows.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {
namespace {

using records::ItemKind;
using namespace std::chrono_literals;

// Item-list answers are fed to the content page here, and what the page makes of them is read back
// from state(), the window's properties and rows(). An answer arrives through show_list, or as an
// app::event::ItemList built by hand, sent and followed by tick() before anything is checked. A
// hand-built answer must carry state().query_generation to count as current. Ticks, page, search
// text and target set before an answer decide how it is filtered and what survives it, so the
// order of those steps matters. The text helpers icon_key and format_local_time are also called
// directly.
class ContentList : public ContentFixture {};

// The stale answer lists only "b". Were it applied, the row, the target and the tick of "a" would
// all go, so each of them is checked.
TEST_F(ContentList, AnAnswerToAnOlderQueryChangesNothing) {
  state().query_generation = 3;
  show_list({listed_item(ItemKind::World, "a")});
  win_.set_target_item_id(QStringLiteral("world:/games/a"));
  state().checked_ids = {"world:/games/a"};
  win_.set_checked_count(1);

  app::event::ItemList stale;
  stale.items = {listed_item(ItemKind::Mod, "b")};
  // One below the current 3, which is what makes this answer stale.
  stale.generation = 2;
  send(std::move(stale));
  tick();
  EXPECT_EQ(row_ids(), std::vector<std::string>{"world:/games/a"});
  EXPECT_EQ(win_.target_item_id(), QStringLiteral("world:/games/a"));
  EXPECT_EQ(win_.checked_count(), 1);
  EXPECT_TRUE(state().checked_ids.contains("world:/games/a"));
}

// std::nullopt stands for a time that is not known, which differs from a time of 0.
records::Item timed(ItemKind kind, const std::string& name, std::optional<int64_t> played,
                    std::optional<int64_t> modified) {
  records::Item item = listed_item(kind, name);
  item.last_played_ms = played;
  item.modified_ms = modified;
  return item;
}

// One answer is shown three ways. A page takes its kinds out of it only while the search text is
// empty; page 0 with "o" shows all seven rows.
TEST_F(ContentList, EachPageKeepsItsOwnPartOfTheAnswer) {
  // "old" and "same" share the time 100 to show how ties are ordered, and "never" has no time at
  // all. "played" has the modified time 10, so sorting worlds by that time alone would put it
  // behind "old".
  const std::vector<records::Item> answer{timed(ItemKind::World, "old", std::nullopt, 100),
                                          timed(ItemKind::Version, "1.20", std::nullopt, 500),
                                          timed(ItemKind::World, "never", std::nullopt, std::nullopt),
                                          timed(ItemKind::Instance, "inst", 1, 1),
                                          timed(ItemKind::World, "played", 900, 10),
                                          timed(ItemKind::Mod, "mod", 50, 50),
                                          timed(ItemKind::World, "same", std::nullopt, 100)};
  struct Case {
    int page;
    const char* search;
    std::vector<std::string> names;
  };
  // Page 0 puts the latest world first: "played" at 900, then "old" and "same" at 100 in the order
  // of the answer, then "never" without a time. The rows with a search keep the answer's order,
  // and "1.20" and "inst" stay although they hold no "o": the page does not match the text against
  // the names itself.
  const std::vector<Case> cases{
      {1, "", {"1.20", "inst"}},
      {0, "", {"played", "old", "same", "never"}},
      {0, "o", {"old", "1.20", "never", "inst", "played", "mod", "same"}},
      {2, "", {"old", "1.20", "never", "inst", "played", "mod", "same"}},
  };
  for (const Case& c : cases) {
    win_.set_current_page(c.page);
    win_.set_search_text(QString::fromUtf8(c.search));
    show_list(answer);
    std::vector<std::string> names;
    for (std::size_t row = 0; row < state().items.size(); ++row) names.emplace_back(state().items.view(row).name);
    EXPECT_EQ(names, c.names) << "page " << c.page << " search '" << c.search << "'";
    // The window's rows must agree with the state's items, not just the state with the expected
    // names.
    EXPECT_EQ(rows().size(), static_cast<int>(c.names.size()));
  }
}

// The page starts empty although the answer has two mods, because no duplicate report has come
// yet. After the report the same answer gives one row.
TEST_F(ContentList, TheDuplicatePageShowsOnlyTheCandidatesWithTheirLabelsAndNotes) {
  win_.set_current_page(ui::Page::Duplicates);
  show_list({listed_item(ItemKind::Mod, "a"), listed_item(ItemKind::Mod, "b")});
  EXPECT_EQ(rows().size(), 0) << "no duplicate rows yet";

  // Has the same kind and name as the listed "b", so it stands for that item. Its ownership and
  // status carry the group label and the note that the row should take over.
  records::Item candidate = listed_item(ItemKind::Mod, "b");
  candidate.ownership = "重复组 1";
  candidate.metadata_status = "哈希相同";
  send(app::event::DuplicateResult{{candidate}, "找到 1 组"});
  tick();  // the report makes the list due at once: the query goes out in the same tick
  show_list({listed_item(ItemKind::Mod, "a"), listed_item(ItemKind::Mod, "b")});
  ASSERT_EQ(state().items.size(), 1u);
  EXPECT_EQ(state().items.item(0).ownership, "重复组 1");
  // The note is added on a new line below the item's own status and does not replace it, while the
  // ownership above is replaced by the label.
  EXPECT_EQ(state().items.item(0).metadata_status, "已读取\n哈希相同");
  EXPECT_EQ(win_.duplicate_notice(), QStringLiteral("找到 1 组"));
}

// A null game_dir leaves the item without a directory. Only game_dir is set from the argument: the
// item's path stays the one listed_item gave it, such as /games/Inst for "Inst".
records::Item instance_in(const std::string& name, const char* game_dir) {
  records::Item item = listed_item(ItemKind::Instance, name);
  if (game_dir != nullptr) item.game_dir = std::filesystem::path(game_dir);
  return item;
}

TEST_F(ContentList, TheGameDirectoryChoiceFollowsItsDirectoryOrFallsBackToAll) {
  show_list({}, {instance_in("a", "/g/a"), instance_in("b", "/g/b")});
  // Two directories and the leading entry for all of them make three choices, so index 0 means no
  // directory filter.
  ASSERT_EQ(state().game_dir_choices.size(), 3u);
  win_.set_game_dir_filter_index(2);  // /g/b
  // Lets the query that the new choice made due go out, so that it can be taken away below and the
  // later count sees only commands sent after it.
  advance(200ms);
  tick();
  (void)sent();

  // /g/b moves to the front: the choice follows it, and no new query is needed.
  show_list({}, {instance_in("b", "/g/b"), instance_in("c", "/g/c")});
  // The choices are now all, /g/b and /g/c. The index drops from 2 to 1 while the chosen directory
  // stays the same, which is why nothing is due.
  EXPECT_EQ(win_.game_dir_filter_index(), 1);
  EXPECT_FALSE(state().query_due.has_value());

  // /g/b is gone: back to all directories and the list is asked for again in the same tick.
  show_list({}, {instance_in("c", "/g/c")});
  EXPECT_EQ(win_.game_dir_filter_index(), 0);
  const auto commands = sent();
  ASSERT_EQ(commands.size(), 1u);
  // A query without a directory asks for all of them, matching index 0.
  EXPECT_FALSE(std::get<app::command::ReloadItems>(commands[0]).query.game_dir.has_value());

  // The same directories leave even an out-of-range choice alone.
  win_.set_game_dir_filter_index(7);
  show_list({}, {instance_in("c", "/g/c")});
  EXPECT_EQ(win_.game_dir_filter_index(), 7);
}

// One game directory adds one option after the entry that is there without it. The label joins the
// instance's name and its path, not its game_dir /g/a.
TEST_F(ContentList, TheGameDirectoriesOfAnAnswerBecomeStorageChoices) {
  const records::Item instance = instance_in("a", "/g/a");
  show_list({}, {instance});
  const QStringList choices = win_.space_root_options();
  ASSERT_EQ(choices.size(), 2);
  EXPECT_EQ(choices[1].toStdString(), instance.name + " · " + instance.path.string());
}

// The texts are built from three places: the number of sources from the settings, the options from
// the instance and version items, and the other counts from the stats.
TEST_F(ContentList, OptionListsAndOverviewTextsComeFromTheAnswer) {
  state().settings.sources.resize(2);
  app::event::ItemList list;
  records::Item instance = instance_in("Inst", "/g/i");
  // Tells the two directory lists apart: the filter options name the instance "Inst", the binding
  // options name it by this ownership.
  instance.ownership = "独立实例";
  records::Item version = listed_item(ItemKind::Version, "1.20.1");
  list.instance_items = {instance};
  list.version_items = {version};
  // The counts all differ from each other and from the 2 sources, so two that were swapped in the
  // text would show.
  list.stats = app::IndexStats{.worlds = 4,
                               .versions = 3,
                               .game_directories = 1,
                               .world_bytes = 2048,
                               .resource_packs = 5,
                               .mods = 6,
                               .shader_packs = 7,
                               .data_packs = 8};
  // Without the current generation the answer could be taken for a stale one and change nothing.
  list.generation = state().query_generation;
  send(std::move(list));
  tick();
  EXPECT_EQ(win_.game_dir_filter_options(),
            (QStringList{QStringLiteral("全部游戏目录"), QStringLiteral("Inst · /games/Inst")}));
  EXPECT_EQ(win_.binding_game_dir_options(), QStringList{QStringLiteral("独立实例 · /games/Inst")});
  EXPECT_EQ(win_.binding_target_options(), QStringList{QStringLiteral("1.20.1 · /games/1.20.1")});
  EXPECT_EQ(win_.statistics_text(),
            QStringLiteral(
                "2 个来源 / 3 个版本 / 1 个游戏目录 / 4 张存档\n5 个资源包 / 6 个模组 / 7 个光影包 / 8 个数据包"));
  // 2048 bytes / 1024 = 2.0 KiB. The text gives it as a lower bound.
  EXPECT_EQ(win_.world_size_text(),
            QStringLiteral("已索引世界逻辑大小：≥ 2.0 KiB。包含缓存与可能的大小下限；世界和游戏目录大小不可相加。"));
}

// The ticks are there before the answer comes. Of the two, "gone" is not listed and is dropped, so
// the count shown by the window falls to 1, and "b" does not inherit a tick.
TEST_F(ContentList, TicksOfItemsNoLongerListedAreDropped) {
  state().checked_ids = {"mod:/games/a", "mod:/games/gone"};
  show_list({listed_item(ItemKind::Mod, "a"), listed_item(ItemKind::Mod, "b")});
  EXPECT_EQ(state().checked_ids, (std::unordered_set<std::string>{"mod:/games/a"}));
  EXPECT_EQ(win_.checked_count(), 1);
  EXPECT_TRUE(rows().row(0)->checked);
  EXPECT_FALSE(rows().row(1)->checked);
}

// The favorite mark becomes a star before the title, and 1536 bytes / 1024 reads as 1.5 KiB. With
// no time given, the row says so in words instead of showing a date.
TEST_F(ContentList, ARowShowsTheItemReadyToRead) {
  records::Item item = listed_item(ItemKind::ResourcePack, "Faithful");
  item.favorite = true;
  item.size = 1536;
  item.size_complete = true;
  item.available = false;
  show_list({item});
  const ContentRowData row = *rows().row(0);
  EXPECT_EQ(row.kind, QStringLiteral("资源包"));
  EXPECT_EQ(row.title, QStringLiteral("★ Faithful"));
  EXPECT_EQ(row.size, QStringLiteral("1.5 KiB"));
  EXPECT_EQ(row.time, QStringLiteral("未知"));
  EXPECT_EQ(row.path, QStringLiteral("/games/Faithful"));
  EXPECT_EQ(row.owner, QStringLiteral("共享目录"));
  EXPECT_FALSE(row.available);
  // The icon itself is still empty at this point; the row already carries the key by which it can
  // be matched later.
  EXPECT_TRUE(row.icon.isEmpty());
  EXPECT_EQ(row.icon_key.toStdString(), icon_key(item));
}

// Absent parts are written as None, so the others keep their places in the key and two different
// items cannot read alike by a part sliding over.
TEST_F(ContentList, IconKeysTellAbsentFromPresentParts) {
  records::Item item = listed_item(ItemKind::Mod, "m");
  EXPECT_EQ(icon_key(item), "mod:/games/m:None:None:None:None:None");
  item.modified_ms = 5;
  // A size of 0 is a known size: it must read Some(0), not None.
  item.size = 0;
  item.icon = std::filesystem::path("/a \"b\"\\c.png");
  item.content = records::ContentMetadata{};
  item.content->preview_entry = "pack.png";
  // Quotes and backslashes inside a path are escaped: "b" gets a backslash before each quote, and
  // the single backslash before c.png is doubled.
  EXPECT_EQ(icon_key(item), "mod:/games/m:Some(5):Some(0):None:Some(\"/a \\\"b\\\"\\\\c.png\"):Some(\"pack.png\")");
}

// Row times are formatted without asking Qt for every row; they must still read exactly as Qt's
// local time does, around daylight-saving changes, in zones with odd offsets, before 1970 and far
// ahead.
TEST_F(ContentList, RowTimesReadAsQtsLocalTimeInEveryZone) {
  // The value is copied into a string because the pointer from getenv may no longer hold the old
  // value once setenv has run.
  const char* const old_zone = std::getenv("TZ");
  const std::optional<std::string> kept = old_zone ? std::optional<std::string>(old_zone) : std::nullopt;
  // The expected text comes from Qt itself, with an invalid date or a year below 0 read as
  // unknown.
  const auto qt_text = [](int64_t ms) {
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    if (!time.isValid() || time.date().year() < 0) return std::string("未知");
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
  };
  // The edges are where rounding or width could slip: 59'999 is still minute 0, -1 belongs to the
  // minute before 1970 and so must round down, and 0x7FFFFFFF seconds is the last value of a
  // signed 32-bit clock.
  const int64_t instants[] = {0,
                              59'999,
                              1'711'846'799'999,  // a moment before clocks go forward in central Europe, 2024
                              1'711'846'800'000,
                              1'729'990'799'999,  // and before they go back
                              1'729'990'800'000,
                              1'700'000'000'123,
                              -1,
                              -1'577'923'200'000,  // 1920
                              int64_t{0x7FFFFFFF} * 1000 - 1,
                              int64_t{0x7FFFFFFF} * 1000,
                              4'102'444'800'000};  // 2100
  // Kolkata is five and a half hours from UTC, and Lord Howe moves its clocks by half an hour
  // only.
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata", "Australia/Lord_Howe"}) {
    ::setenv("TZ", zone, 1);
    // The same instants come again after each change of zone, so anything remembered from the zone
    // before would show as a wrong time.
    for (const int64_t ms : instants) {
      EXPECT_EQ(format_local_time(ms), qt_text(ms)) << zone << " " << ms;
    }
  }
  ::setenv("TZ", "Asia/Kolkata", 1);
  // Has both times, and they differ: the row must show the last played one. The item below has
  // only the modified time, which is then used.
  records::Item played = listed_item(ItemKind::World, "w");
  played.modified_ms = 1'600'000'000'000;
  played.last_played_ms = 1'711'846'800'000;
  records::Item modified = listed_item(ItemKind::World, "v");
  modified.modified_ms = 1'600'000'000'000;
  show_list({played, modified});
  EXPECT_EQ(rows().row(0)->time.toStdString(), qt_text(*played.last_played_ms));
  EXPECT_EQ(rows().row(1)->time.toStdString(), qt_text(*modified.modified_ms));
  if (kept) {
    ::setenv("TZ", kept->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  // Makes the C library take up the restored zone for the tests that run after this one.
  tzset();
}

// Times past year 9999 (a damaged or hostile file's) are no date: Qt would answer with nine-digit years.
TEST_F(ContentList, TimesPastTheLastFourDigitYearAreUnknown) {
  // The second value is the first moment of year 10000 in UTC plus two days, more than a zone's
  // offset can take back.
  for (const int64_t ms : {std::numeric_limits<int64_t>::max(), int64_t{253'402'300'800'000} + 86'400'000 * 2}) {
    EXPECT_EQ(format_local_time(ms), "未知") << ms;
  }
  // The last second of year 9999 less two days is within 9999 in every zone, so it must still read
  // as a date.
  EXPECT_EQ(format_local_time(int64_t{253'402'300'799'000} - 86'400'000 * 2).substr(0, 4), "9999");
}

// The selection passes through three answers: one that changes only the size, one that changes the
// favorite mark, and one without the item.
TEST_F(ContentList, TheSelectionStaysWhileItsItemIsListedAndKeepsTypedTagsUnlessTheyChanged) {
  records::Item item = listed_item(ItemKind::World, "w");
  item.tags = {"a", "b"};
  show_list({item});
  win_.set_target_item_id(QString::fromStdString(item.id));
  win_.select_item(QString::fromStdString(item.id));
  EXPECT_EQ(win_.detail_tags_text(), QStringLiteral("a, b"));
  EXPECT_EQ(win_.selected_row(), 0);

  win_.set_detail_tags_text(QStringLiteral("a, b, typed"));
  item.size = 4096;  // only the size changed
  show_list({item});
  EXPECT_EQ(win_.detail_tags_text(), QStringLiteral("a, b, typed"));
  // The selected item is replaced by the new one even though the typed text was left alone.
  EXPECT_EQ(state().selected_item->size, 4096u);

  // A changed favorite mark is enough to fill the details again. The item's tags are the same as
  // before, yet the typed text gives way to them.
  item.favorite = true;
  show_list({item});
  EXPECT_TRUE(win_.detail_favorite());
  EXPECT_EQ(win_.detail_tags_text(), QStringLiteral("a, b"));

  // With the item gone, both the target id and the selected item are cleared.
  show_list({listed_item(ItemKind::World, "other")});
  EXPECT_TRUE(win_.target_item_id().isEmpty());
  EXPECT_FALSE(state().selected_item.has_value());
}

// A new order moves the selected item's row: the window is told its new row, which the row menu keys
// open the menu at, and the selection stays on the item.
TEST_F(ContentList, TheSelectedRowFollowsItsItemIntoANewOrder) {
  std::vector<records::Item> items;
  for (const char* name : {"a", "b", "c", "d", "e"}) items.push_back(listed_item(ItemKind::World, name));
  show_list(items);
  const QString b = QString::fromStdString(items[1].id);
  win_.set_target_item_id(b);
  win_.select_item(b);
  ASSERT_EQ(win_.selected_row(), 1);

  // The order becomes e, d, c, b, a, which puts "b" at row 3. The new row in front then moves it
  // to 4.
  std::reverse(items.begin(), items.end());
  show_list(items);
  EXPECT_EQ(win_.target_item_id(), b);
  EXPECT_EQ(win_.selected_row(), 3);
  items.insert(items.begin(), listed_item(ItemKind::World, "new"));
  show_list(items);
  EXPECT_EQ(win_.selected_row(), 4);
}

}  // namespace
}  // namespace larkspan::ui::shell
