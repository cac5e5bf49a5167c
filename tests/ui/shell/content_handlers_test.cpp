// Choosing items, ticks, the list keys, the row menu, saving annotations and the row icons.
#include "content_fixture.hpp"

#include "shell/content_rows.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {
namespace {

using records::ItemKind;
using namespace std::chrono_literals;

// Starts each test with three rows in this order: world a with the tag red, mod m, and favourite
// world b. Tests rely on these places, such as row 1 for m. Commands sent during the set-up are
// thrown away, so sent() then holds only what the test caused.
class ContentHandlers : public ContentFixture {
 protected:
  ContentHandlers() {
    records::Item a = listed_item(ItemKind::World, "a");
    a.tags = {"red"};
    records::Item b = listed_item(ItemKind::World, "b");
    b.favorite = true;
    show_list({a, listed_item(ItemKind::Mod, "m"), b});
    (void)sent();
  }
  // Must give the same text as listed_item: "world" and "a" make world:/games/a.
  static QString id(const char* kind, const char* name) { return QStringLiteral("%1:/games/%2").arg(kind, name); }
};

// The list holds the instance at row 0, the offline mod at row 1 and m1000 to m1299 at rows 2 to
// 301. The first two are passed over and do not count towards the 256, so the ticks run from m1000
// to m1255.
TEST_F(ContentHandlers, CheckAllTakesTheFirst256AvailableItemsThatAreNoGameDirectories) {
  std::vector<records::Item> items;
  items.push_back(listed_item(ItemKind::Instance, "inst"));
  records::Item offline = listed_item(ItemKind::Mod, "offline");
  offline.available = false;
  items.push_back(offline);
  for (int i = 0; i < 300; ++i) items.push_back(listed_item(ItemKind::Mod, "m" + std::to_string(1000 + i)));
  show_list(items);
  // CheckAll replaces the ticks and does not add to them, so this one must be gone afterwards and
  // the count 256, not 257.
  win_.toggle_checked(QStringLiteral("mod:/games/m1299"));  // beyond the first 256

  win_.item_key_action(ui::KeyAction::CheckAll);
  EXPECT_EQ(win_.checked_count(), 256);
  EXPECT_FALSE(state().checked_ids.contains("instance:/games/inst"));
  EXPECT_FALSE(state().checked_ids.contains("mod:/games/offline"));
  EXPECT_TRUE(state().checked_ids.contains("mod:/games/m1000"));
  EXPECT_TRUE(state().checked_ids.contains("mod:/games/m1255"));
  EXPECT_FALSE(state().checked_ids.contains("mod:/games/m1256"));
  EXPECT_FALSE(state().checked_ids.contains("mod:/games/m1299"));
  EXPECT_TRUE(rows().row(2)->checked);
  EXPECT_FALSE(rows().row(301)->checked);

  // The limit belongs to CheckAll alone: a single tick may go past it, to 257.
  win_.toggle_checked(QStringLiteral("mod:/games/m1299"));
  EXPECT_EQ(win_.checked_count(), 257);
  EXPECT_TRUE(rows().row(301)->checked);

  win_.item_key_action(ui::KeyAction::ClearChecks);
  EXPECT_EQ(win_.checked_count(), 0);
  EXPECT_FALSE(rows().row(2)->checked);
}

TEST_F(ContentHandlers, UpAndDownMoveTheTargetWithinTheList) {
  struct Case {
    QString from;
    int code;
    QString to;
  };
  // Code 13 moves down and 12 up. At either end of the list the target stays where it is, and with
  // no target, or one that is not listed, both keys start at the first row.
  const std::vector<Case> cases{
      {QString(), 13, id("world", "a")},
      {QString(), 12, id("world", "a")},
      {id("world", "a"), 13, id("mod", "m")},
      {id("mod", "m"), 12, id("world", "a")},
      {id("world", "a"), 12, id("world", "a")},
      {id("world", "b"), 13, id("world", "b")},
      {QStringLiteral("gone"), 13, id("world", "a")},
  };
  for (const Case& c : cases) {
    win_.set_target_item_id(c.from);
    win_.item_key_action(c.code);
    EXPECT_EQ(win_.target_item_id(), c.to) << c.from.toStdString() << " key " << c.code;
    // One ShowItem is sent for every key press, even where the target does not move, as with up on
    // the first row. Reading sent() also empties it for the next case.
    const auto commands = sent();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(std::get<app::command::ShowItem>(commands[0]).item_id, c.to.toStdString());
  }
  // An empty list has no first row to fall back on, so the key must leave the target empty and
  // send nothing.
  show_list({});
  win_.set_target_item_id(QString());
  win_.item_key_action(ui::KeyAction::Down);
  EXPECT_TRUE(win_.target_item_id().isEmpty());
  EXPECT_TRUE(sent().empty());
}

TEST_F(ContentHandlers, ItemKeysActOnTheTargetAndOnNothingWithoutOne) {
  for (int code : {0, 1, 2, 5, 6}) {
    win_.item_key_action(code);
    EXPECT_TRUE(sent().empty()) << code;
  }
  EXPECT_TRUE(dialogs_.empty());

  win_.set_target_item_id(id("mod", "m"));
  win_.item_key_action(ui::KeyAction::Enter);
  auto commands = sent();
  // Enter shows the item first and then reveals it, so two commands come out in that order.
  // CopyPath below also sends two, with the text second.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(std::get<app::command::ShowItem>(commands[0]).item_id, "mod:/games/m");
  EXPECT_EQ(std::get<app::command::RevealItem>(commands[1]).item_id, "mod:/games/m");
  win_.item_key_action(ui::KeyAction::CopyPath);
  commands = sent();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(std::get<app::command::CopyToClipboard>(commands[1]).text, "/games/m");
  // The target alone, also while another item is ticked.
  win_.toggle_checked(id("world", "a"));
  // These three keys open dialogs: code 2 opens action 0, code 5 action 3 and code 6 action 4. The
  // ticked world a must stay out of the targets.
  for (int code : {2, 5, 6}) {
    win_.item_key_action(code);
    EXPECT_EQ(state().operation_targets, std::vector<std::string>{"mod:/games/m"}) << code;
  }
  EXPECT_EQ(dialogs_, (std::vector<int>{0, 3, 4}));
}

TEST_F(ContentHandlers, EveryRowMenuEntryTargetsItsItemFirst) {
  win_.toggle_checked(id("world", "a"));
  // Menu entries 2 to 6 open dialogs 0 to 4, each the entry's number less two. The operation goes
  // to m, the item of the menu, although a is the ticked one.
  for (int action = 2; action <= 6; ++action) win_.row_action(id("mod", "m"), action);
  EXPECT_EQ(dialogs_, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(state().operation_targets, std::vector<std::string>{"mod:/games/m"});
  EXPECT_EQ(win_.target_item_id(), id("mod", "m"));
  EXPECT_EQ(win_.selected_row(), 1);
  (void)sent();

  win_.row_action(id("world", "b"), ui::RowAction::ToggleFavorite);  // a favourite: saved as no longer one, with its tags
  auto commands = sent();
  ASSERT_EQ(commands.size(), 2u);
  const auto& saved = std::get<app::command::SaveAnnotations>(commands[1]);
  EXPECT_EQ(saved.item_id, "world:/games/b");
  EXPECT_FALSE(saved.favorite);

  // Choosing the item refreshes its launcher state first: with no launcher, or one of another root,
  // nothing opens, whatever the window showed before.
  const auto launches = [&] {
    // Keeps only the launcher commands, since choosing an item sends others as well. Each call
    // empties sent(), so a later call sees only what came after it.
    std::vector<std::string> opened;
    for (const app::Command& command : sent()) {
      if (const auto* open = std::get_if<app::command::OpenLauncher>(&command)) {
        opened.push_back(open->item_id + " " + open->launcher_id);
      }
    }
    return opened;
  };
  win_.set_can_open_launcher(true);
  win_.row_action(id("world", "a"), ui::RowAction::OpenLauncher);
  EXPECT_TRUE(launches().empty());
  EXPECT_EQ(win_.target_item_id(), id("world", "a"));
  // A launcher fits an item by its root. listed_item puts items under /games, so one at /other
  // opens nothing, while pcl-here at /games is the one started.
  records::LauncherInstallation elsewhere;
  elsewhere.id = "pcl-other";
  elsewhere.root = "/other";
  state().settings.launchers = {elsewhere};
  win_.row_action(id("world", "a"), ui::RowAction::OpenLauncher);
  EXPECT_TRUE(launches().empty());
  records::LauncherInstallation here;
  here.id = "pcl-here";
  here.root = "/games";
  state().settings.launchers = {here};
  win_.row_action(id("world", "a"), ui::RowAction::OpenLauncher);
  EXPECT_EQ(launches(), std::vector<std::string>{"world:/games/a pcl-here"});
}

// A row menu opened before its item left the list acts on nothing: no dialog, no target, no command.
TEST_F(ContentHandlers, ARowMenuOfAnItemNoLongerListedActsOnNothing) {
  (void)sent();
  const QString target_before = win_.target_item_id();
  // The id is well formed but not in the list. The range takes in the dialog entries 2 to 6 and
  // the entries on either side of them.
  for (int action = 0; action <= 8; ++action) win_.row_action(id("world", "gone"), action);
  EXPECT_TRUE(dialogs_.empty());
  EXPECT_EQ(win_.target_item_id(), target_before);
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(win_.operation_dialog_open());
}

TEST_F(ContentHandlers, SavedTagsAreTheTrimmedPiecesInTypedOrder) {
  struct Case {
    const char* typed;
    std::vector<std::string> tags;
  };
  // Both the plain and the full-width comma separate tags, and trimming also removes the
  // full-width space. Empty pieces are dropped, so the second row leaves a, b and c. Repeated tags
  // are kept, as x and x show, and a space inside a tag does not split it.
  const std::vector<Case> cases{
      {"", {}},
      {" a ,b，　c　,, ,", {"a", "b", "c"}},
      {"x，x", {"x", "x"}},
      {"two words", {"two words"}},
  };
  // The target is set without select_item, so a save sends one command here and not two. The loop
  // sets both detail fields before each save.
  win_.set_target_item_id(id("world", "a"));
  for (const Case& c : cases) {
    win_.set_detail_favorite(true);
    win_.set_detail_tags_text(QString::fromUtf8(c.typed));
    win_.save_annotations();
    const auto commands = sent();
    ASSERT_EQ(commands.size(), 1u);
    const auto& saved = std::get<app::command::SaveAnnotations>(commands[0]);
    EXPECT_EQ(saved.tags, c.tags) << c.typed;
    EXPECT_TRUE(saved.favorite);
    EXPECT_EQ(saved.item_id, "world:/games/a");
  }
}

// The detail fields belong to whichever item was chosen last. If choosing an unlisted item left
// them alone, the favourite mark of b and the typed "blue" would be saved under the other item's
// id.
TEST_F(ContentHandlers, ChoosingAnItemOutsideTheListNeverSavesThePreviousItemsAnnotations) {
  win_.set_target_item_id(id("world", "b"));
  win_.select_item(id("world", "b"));
  EXPECT_TRUE(win_.detail_favorite());
  win_.set_detail_tags_text(QStringLiteral("blue"));
  (void)sent();

  // Another item, not in this list (for example from the storage page).
  win_.set_target_item_id(QStringLiteral("world:/elsewhere"));
  win_.select_item(QStringLiteral("world:/elsewhere"));
  EXPECT_EQ(win_.selected_row(), -1);
  win_.save_annotations();
  auto commands = sent();
  ASSERT_EQ(commands.size(), 2u);
  const auto& saved = std::get<app::command::SaveAnnotations>(commands[1]);
  // The save goes to the new id with cleared fields: not a favourite and no tags.
  EXPECT_EQ(saved.item_id, "world:/elsewhere");
  EXPECT_FALSE(saved.favorite);
  EXPECT_TRUE(saved.tags.empty());

  // Its details bring its own stored values.
  records::Item elsewhere = listed_item(ItemKind::World, "elsewhere");
  // listed_item would make the id world:/games/elsewhere. It has to equal the target id, because
  // details of any other item are dropped.
  elsewhere.id = "world:/elsewhere";
  elsewhere.favorite = true;
  elsewhere.tags = {"kept"};
  send(app::event::ItemDetails{std::nullopt, std::make_unique<records::Item>(elsewhere)});
  tick();
  EXPECT_TRUE(win_.detail_favorite());
  EXPECT_EQ(win_.detail_tags_text(), QStringLiteral("kept"));
  EXPECT_EQ(win_.detail_title(), QStringLiteral("elsewhere"));
}

TEST_F(ContentHandlers, DetailsOfTheShownItemKeepWhatTheUserTyped) {
  win_.set_target_item_id(id("world", "a"));
  win_.select_item(id("world", "a"));
  // This text differs from the stored tag "red", so the check after the tick shows whether the
  // arriving details overwrote it.
  win_.set_detail_tags_text(QStringLiteral("red, typed"));
  send(app::event::ItemDetails{app::ImageData{{1, 2, 3, 255}, 1, 1},
                               std::make_unique<records::Item>(state().items.item(0))});
  tick();
  EXPECT_EQ(win_.detail_tags_text(), QStringLiteral("red, typed"));
  EXPECT_TRUE(win_.detail_has_image());
  EXPECT_FALSE(win_.images()->get(win_.detail_image().section('/', 3)).isNull());

  // Details of an item that is no longer the target are dropped.
  records::Item m = state().items.item(1);
  m.name = "renamed";
  send(app::event::ItemDetails{std::nullopt, std::make_unique<records::Item>(m)});
  tick();
  EXPECT_EQ(win_.detail_title(), QStringLiteral("a"));
}

TEST_F(ContentHandlers, AnIconIsAskedForOnceAndShownInItsRow) {
  const QString key = rows().row(0)->icon_key;
  // Of these four calls only the first gets through. The second repeats a key already asked for,
  // the third has a key that is not the row's, and the last has no item id.
  win_.request_row_icon(rows().row(0)->id, key);
  win_.request_row_icon(rows().row(0)->id, key);
  win_.request_row_icon(rows().row(0)->id, QStringLiteral("stale key"));
  win_.request_row_icon(QString(), key);
  auto requests = image_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].item_id, "world:/games/a");
  EXPECT_EQ(requests[0].path, std::filesystem::path("/games/a"));

  // The answer names both the item and the key, which is how the picture finds its row. The single
  // pixel of 9, 9, 9 is then looked for in the image store.
  send(app::event::ImageLoaded{"world:/games/a", key.toStdString(), app::ImageData{{9, 9, 9, 255}, 1, 1}});
  tick();
  const QString icon = rows().row(0)->icon;
  ASSERT_FALSE(icon.isEmpty());
  EXPECT_EQ(win_.images()->get(icon.section('/', 3)).pixelColor(0, 0), QColor(9, 9, 9));
  win_.request_row_icon(rows().row(0)->id, key);
  EXPECT_TRUE(image_requests().empty()) << "a loaded key is not asked for again";

  // A failed load is remembered until the next task starts.
  const QString other = rows().row(1)->icon_key;
  win_.request_row_icon(rows().row(1)->id, other);
  ASSERT_EQ(image_requests().size(), 1u);
  // No image data means that the load failed, so the row keeps an empty icon.
  send(app::event::ImageLoaded{"mod:/games/m", other.toStdString(), std::nullopt});
  tick();
  EXPECT_TRUE(rows().row(1)->icon.isEmpty());
  win_.request_row_icon(rows().row(1)->id, other);
  EXPECT_TRUE(image_requests().empty());
  send(app::event::TaskRunning{true});
  tick();
  win_.request_row_icon(rows().row(1)->id, other);
  EXPECT_EQ(image_requests().size(), 1u);
}

// Where a row's picture is read from comes from the list on display: a row of an older list, or a
// key that list had, asks for nothing once a new list has come.
TEST_F(ContentHandlers, AnIconRequestReadsTheItemFromTheListOnDisplay) {
  // Taken as copies before show_list replaces the rows they come from.
  const QString gone_id = rows().row(0)->id;
  const QString gone_key = rows().row(0)->icon_key;
  records::Item m = listed_item(ItemKind::Mod, "m");
  const QString old_key = rows().row(1)->icon_key;
  // The icon path changes the key of m. The id still matches a listed row, so old_key alone is
  // what makes the second request below come to nothing.
  m.icon = std::filesystem::path("/games/m/icon.png");
  show_list({m});
  win_.request_row_icon(gone_id, gone_key);
  win_.request_row_icon(rows().row(0)->id, old_key);
  EXPECT_TRUE(image_requests().empty());

  win_.request_row_icon(rows().row(0)->id, rows().row(0)->icon_key);
  const auto requests = image_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].item_id, "mod:/games/m");
  EXPECT_EQ(requests[0].icon_key, rows().row(0)->icon_key.toStdString());
  EXPECT_EQ(requests[0].path, std::filesystem::path("/games/m"));
  EXPECT_EQ(requests[0].icon, std::filesystem::path("/games/m/icon.png"));
  EXPECT_EQ(requests[0].kind, ItemKind::Mod);
}

class ContentIconBacklog : public ContentFixture {
 protected:
  // With room for one request, the second already has to wait in the backlog.
  ContentIconBacklog() : ContentFixture(1) {}
};

TEST_F(ContentIconBacklog, AFullChannelQueuesAtMost64AndPushesOutTheOldest) {
  std::vector<records::Item> items;
  for (int i = 0; i < 70; ++i) items.push_back(listed_item(ItemKind::Mod, "m" + std::to_string(100 + i)));
  show_list(items);
  // Requests go out for m100 to m165. The first fills the channel and the other 65 need the
  // backlog, which holds 64, so m101 is pushed out and m102 becomes the oldest.
  for (int i = 0; i < 66; ++i) win_.request_row_icon(rows().row(i)->id, rows().row(i)->icon_key);
  // One in the channel, 65 asked for beyond it: the first waiting one was pushed out.
  auto borrowed = state().icons->try_borrow();
  ASSERT_TRUE(borrowed);
  EXPECT_EQ((*borrowed)->backlog.size(), 64u);
  EXPECT_EQ((*borrowed)->backlog.front().item_id, "mod:/games/m102");
  // A request that is pushed out must also be forgotten as asked for, or its row could never ask
  // for the icon again.
  EXPECT_FALSE((*borrowed)->requested.contains(rows().row(1)->icon_key.toStdString()));
  // The borrow has to end before the tick, because the pump needs the same cache to send from the
  // backlog.
  borrowed.reset();

  // Takes m100 out of the channel, which makes room for one waiting request.
  EXPECT_EQ(image_requests().size(), 1u);
  tick();  // the pump sends the oldest waiting request into the freed place
  const auto sent_now = image_requests();
  ASSERT_EQ(sent_now.size(), 1u);
  EXPECT_EQ(sent_now[0].item_id, "mod:/games/m102");
}

// The target is a world and the tick is on a mod, so the two are forgotten separately. The
// window's values and the state's have to be cleared together, or the count shown would not match
// the ids held.
TEST_F(ContentHandlers, APageChangeForgetsTheSelectionAndTheTicks) {
  win_.set_target_item_id(id("world", "a"));
  win_.select_item(id("world", "a"));
  win_.toggle_checked(id("mod", "m"));
  win_.page_selected(ui::Page::ResourcePacks);
  EXPECT_TRUE(win_.target_item_id().isEmpty());
  EXPECT_EQ(win_.selected_row(), -1);
  EXPECT_FALSE(state().selected_item.has_value());
  EXPECT_TRUE(state().checked_ids.empty());
  EXPECT_EQ(win_.checked_count(), 0);
}

TEST_F(ContentHandlers, ListSelectorsChangedTogetherGiveOneQueryWithEveryValue) {
  state().settings.sources = {records::Source{}};
  state().settings.sources[0].path = "/mc";
  // Set a round earlier than the other selectors, and still part of the one query below, where it
  // arrives as 3.
  win_.set_sort_index(ui::SortOrder::TimeDescending);
  react();
  advance(60ms);
  tick();
  win_.set_tag_filter_text(QStringLiteral("　Red "));
  win_.set_favorites_only(true);
  win_.set_source_filter_index(1);
  react();
  // Now 100 ms have passed since the last change and 160 ms since the first, and no query may be
  // out yet. After the next 100 ms there must be exactly one.
  advance(100ms);
  tick();
  EXPECT_TRUE(sent().empty());
  advance(100ms);
  tick();
  const auto commands = sent();
  ASSERT_EQ(commands.size(), 1u);
  const app::ItemQuery& query = std::get<app::command::ReloadItems>(commands[0]).query;
  EXPECT_EQ(query.sort, 3);
  // The full-width space in front and the plain one behind are trimmed, while the capital letter
  // is kept as typed.
  EXPECT_EQ(query.tag, std::optional<std::string>("Red"));
  EXPECT_TRUE(query.favorites_only);
  // With one source in the settings, selector index 1 is what gives the query its source.
  EXPECT_TRUE(query.source.has_value());
}

}  // namespace
}  // namespace larkspan::ui::shell
