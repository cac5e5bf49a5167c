// The storage page's view model, its handlers and its events, on small trees built by hand.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "paths/format.hpp"
#include "paths/paths.hpp"
#include "pump_fixture.hpp"
#include "shell/frame_events.hpp"
#include "shell/frame_handlers.hpp"
#include "shell/item_query.hpp"
#include "shell/settings_view.hpp"
#include "shell/space_events.hpp"
#include "shell/space_handlers.hpp"
#include "shell/space_view.hpp"
#include "space/tree_map.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {
namespace {

// /games/a holding saves/w1 (a world folder with one file), mods/m.jar and notes.txt.
struct SmallTree {
  // Roots are added with parent 0, so node 0 stands above them; the page shows it as "全部来源" when a
  // tree has more than one root.
  space::SpaceTree tree = space::new_tree(true);
  uint64_t root = 0, saves = 0, world = 0, level = 0, mods = 0, jar = 0, notes = 0;

  // Parents are added before their children because each call needs the parent's id. sum_totals
  // comes last, once the file sizes are in the nodes: the directories are given 0 bytes here, and
  // mods later shows the 1.5 KiB of its one file.
  explicit SmallTree(bool second_root = false) {
    // Each entry holds an id, a name and a context text. A node without an entry still shows the
    // context of the item it lies in (the label of saves ends in "游戏目录"), but it does not take
    // over that item's id, as notes shows.
    space::ItemLookup lookup;
    lookup[paths::compare_key("/games/a/saves/w1")] = {"world-1", "Old World", "实例 A"};
    lookup[paths::compare_key("/games/a")] = {"inst-a", "Instance A", "游戏目录"};
    const auto add = [&](const std::string& path, uint64_t parent, bool dir, uint64_t bytes) {
      const uint64_t node = space::add_node(tree, path, parent, dir, lookup, 1000, false);
      tree.nodes[node].bytes = bytes;
      return node;
    };
    root = add("/games/a", 0, true, 0);
    saves = add("/games/a/saves", root, true, 0);
    world = add("/games/a/saves/w1", saves, true, 0);
    level = add("/games/a/saves/w1/level.dat", world, false, 3 * 1024);
    mods = add("/games/a/mods", root, true, 0);
    // 1536 bytes is exactly 1.5 KiB, and the 1023 of notes.txt is the largest whole number still
    // shown in bytes, so both sides of the unit change are covered.
    jar = add("/games/a/mods/m.jar", mods, false, 1536);
    notes = add("/games/a/notes.txt", root, false, 1023);
    if (second_root) add("/games/b", 0, true, 0);
    // The category sums and the file count are stored beside the nodes and set by hand here, so
    // they must be kept in step with the sizes above: 3072 + 1536 + 1023 = 5631 bytes in 3 files.
    tree.bytes[static_cast<size_t>(space::SpaceCategory::World)] = 3 * 1024;
    tree.bytes[static_cast<size_t>(space::SpaceCategory::Mod)] = 1536;
    tree.bytes[static_cast<size_t>(space::SpaceCategory::Other)] = 1023;
    tree.files = 3;
    tree.skipped = 0;
    space::sum_totals(tree);
  }
};

// Returns a reference into the window's model, so a missing model is reported with EXPECT and
// answered with an empty one: ASSERT needs a function that returns void. The fallback is static so
// that the reference outlives the call.
const SpaceTileModel& tiles_of(const MainWindow& win) {
  const auto* model = dynamic_cast<const SpaceTileModel*>(win.space_tiles());
  EXPECT_NE(model, nullptr);
  static const SpaceTileModel empty({});
  return model ? *model : empty;
}

// Null when the window holds a model of another type or none at all.
const SpaceCategoryModel* categories_of(const MainWindow& win) {
  return dynamic_cast<const SpaceCategoryModel*>(win.space_categories());
}

// Null when the node has no tile of its own, for instance because it is not directly in the
// directory shown. The pointer leads into the model's rows, so take it again after the view is
// rebuilt.
const SpaceTileRow* row_of(const MainWindow& win, uint64_t node) {
  for (const SpaceTileRow& row : tiles_of(win).rows()) {
    if (row.node == static_cast<int>(node)) return &row;
  }
  return nullptr;
}

TEST(SpaceView, TilesFollowTheLayoutAndCarryTheNodesTexts) {
  SmallTree t;
  MainWindow win;
  UiState state;
  state.space_tree = t.tree;
  state.space_node = t.root;
  // space_path holds the way back up. With one entry the page offers "up"; the next test leaves it
  // empty and expects no way up, although it shows a node deep in the tree.
  state.space_path = {0};
  build_space_view(win, state);

  // The expected tiles come from the same layout function with the same aspect, so this checks
  // that the view passes the layout on unchanged and in order, not that the layout itself is
  // right.
  const auto laid_out = space::tree_map_tiles(t.tree, t.root, kTreeMapAspect);
  const auto& rows = tiles_of(win).rows();
  ASSERT_EQ(rows.size(), laid_out.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    // A tile that groups several small nodes has no node of its own and is carried as -1.
    EXPECT_EQ(rows[i].node, laid_out[i].node ? static_cast<int>(*laid_out[i].node) : -1);
    EXPECT_EQ(rows[i].x, laid_out[i].x);
    EXPECT_EQ(rows[i].y, laid_out[i].y);
    EXPECT_EQ(rows[i].width, laid_out[i].width);
    EXPECT_EQ(rows[i].height, laid_out[i].height);
    EXPECT_EQ(rows[i].color, category_color(laid_out[i].category));
  }
  const SpaceTileRow* saves = row_of(win, t.saves);
  ASSERT_NE(saves, nullptr);
  EXPECT_EQ(saves->name, "saves");
  EXPECT_EQ(saves->size_text, "3.0 KiB");
  EXPECT_TRUE(saves->drillable);
  // A label has three lines: name and size, the path as displayed, and the context taken from the
  // item lookup.
  EXPECT_EQ(saves->label,
            "saves · 3.0 KiB\n" + QString::fromStdString(paths::display_text("/games/a/saves")) + "\n游戏目录");
  const SpaceTileRow* notes = row_of(win, t.notes);
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->size_text, "1023.0 B");
  EXPECT_FALSE(notes->drillable);
  EXPECT_TRUE(notes->item_id.isEmpty());

  EXPECT_EQ(win.space_location_text(), QString::fromStdString(paths::display_text("/games/a")));
  EXPECT_TRUE(win.space_can_go_up());
  // 5631 / 1024 = 5.499, shown as 5.5 KiB. The total, the file count and the unread count describe
  // the whole tree.
  EXPECT_EQ(win.space_status_text(), "逻辑占用 5.5 KiB / 3 个文件 / 0 项未读取");
  EXPECT_TRUE(win.space_suggestions_text().startsWith("存档占用：3.0 KiB。"));
  // This sentence speaks for mods, packs and shaders together. Only mods has bytes in this tree,
  // so the sum is its 1.5 KiB.
  EXPECT_TRUE(win.space_suggestions_text().contains("模组、包与光影占用：1.5 KiB。"));
  EXPECT_TRUE(win.space_suggestions_text().contains("其他文件占用：1023.0 B。"));
}

TEST(SpaceView, CategoriesCoverTheWholeTreeInOrderWithShares) {
  SmallTree t;
  MainWindow win;
  UiState state;
  state.space_tree = t.tree;
  state.space_node = t.mods;  // the breakdown does not follow the node shown
  build_space_view(win, state);
  const auto* model = categories_of(win);
  ASSERT_NE(model, nullptr);
  const auto& rows = model->rows();
  ASSERT_EQ(rows.size(), 6u);
  // The shares are parts of 5631 bytes: 3072 gives about 0.546, 1536 about 0.273 and 1023 about
  // 0.182.
  const double total = 3 * 1024 + 1536 + 1023;
  // Categories without bytes keep their row, with "0.0 B" and a share of 0, so the order and the
  // number of rows do not depend on the tree.
  const struct {
    const char* label;
    const char* size;
    double bytes;
    QColor color;
  } expected[] = {{"存档", "3.0 KiB", 3 * 1024, QColor("#317C56")}, {"资源包", "0.0 B", 0, QColor("#3771A6")},
                  {"模组", "1.5 KiB", 1536, QColor("#8E5BAD")},     {"光影包", "0.0 B", 0, QColor("#B67534")},
                  {"数据包", "0.0 B", 0, QColor("#30878B")},        {"其他文件", "1023.0 B", 1023, QColor("#5D6B7D")}};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].label, QString::fromUtf8(expected[i].label));
    EXPECT_EQ(rows[i].size_text, expected[i].size);
    EXPECT_FLOAT_EQ(rows[i].share, static_cast<float>(expected[i].bytes / total));
    EXPECT_EQ(rows[i].color, expected[i].color);
  }
  // mods has two nodes above it, but space_path was left empty, and it is the path that decides
  // whether the page can go up.
  EXPECT_FALSE(win.space_can_go_up());
}

TEST(SpaceView, LowerBoundsAreMarkedPerTileAndOnTheSummary) {
  SmallTree t;
  // The mark climbs from the jar through mods and the root to node 0. saves is not on that way and
  // stays complete.
  space::mark_incomplete_upwards(t.tree, t.jar);
  t.tree.cancelled = true;
  t.tree.skipped = 2;
  MainWindow win;
  UiState state;
  state.space_tree = t.tree;
  state.space_node = t.root;
  build_space_view(win, state);
  // A directory with an incomplete node below it can only state a minimum, hence the "≥" before
  // its size.
  EXPECT_EQ(row_of(win, t.mods)->size_text, "≥ 1.5 KiB");
  EXPECT_EQ(row_of(win, t.saves)->size_text, "3.0 KiB") << "a complete sibling keeps its plain size";
  // The category rows take their mark from the top of the tree, not from the files of the
  // category: the world's own file was read completely, yet its row is a lower bound.
  EXPECT_EQ(categories_of(win)->rows()[0].size_text, "≥ 3.0 KiB") << "node 0 is incomplete";
  EXPECT_EQ(win.space_status_text(), "逻辑占用 ≥ 5.5 KiB / 3 个文件 / 2 项未读取；已取消，结果不完整");
  EXPECT_TRUE(win.space_suggestions_text().startsWith("存档占用：3.0 KiB。")) << "no lower-bound mark there";

  // This callback hands every text back unchanged, so the English expected below cannot come from
  // it; the summary has to be worded in English by the view builder.
  win.text_global().on_translate([](const QString& s) { return s; });
  win.text_global().set_english(true);
  // The summary is put together when the view is built, so the language switch is followed by
  // another build.
  build_space_view(win, state);
  EXPECT_EQ(win.space_status_text().toStdString(),
            "Logical size ≥ 5.5 KiB / 3 files / 2 skipped; cancelled, partial result");
}

TEST(SpaceView, GroupedTileIsALowerBoundWhenAChildItGroupsIsIncomplete) {
  // 300 files under one directory: at most 255 get a tile of their own, the rest are grouped.
  space::SpaceTree tree = space::new_tree(true);
  const space::ItemLookup lookup;
  const uint64_t dir = space::add_node(tree, "/big", 0, true, lookup, 100000, false);
  std::vector<uint64_t> files;
  for (int i = 0; i < 300; ++i) {
    const uint64_t f = space::add_node(tree, "/big/f" + std::to_string(i), dir, false, lookup, 100000, false);
    // Sizes run from 1000 to 1299 bytes without a tie, so it is certain which files are the
    // smallest and end up in the group.
    tree.nodes[f].bytes = 1000 + static_cast<uint64_t>(i);
    files.push_back(f);
  }
  // The mark also reaches the directory shown. The check on the first row below proves that a
  // file's tile does not take the mark over from its directory.
  space::mark_incomplete_upwards(tree, files[0]);  // the smallest, grouped
  space::sum_totals(tree);
  MainWindow win;
  UiState state;
  state.space_tree = tree;
  state.space_node = dir;
  build_space_view(win, state);
  const auto& rows = tiles_of(win).rows();
  // The group comes after the tiles that stand for a single node.
  ASSERT_EQ(rows.back().node, -1);
  EXPECT_EQ(rows.back().name, "其他小项 / 汇总");
  EXPECT_TRUE(rows.back().size_text.startsWith("≥ "));
  // A group has no path and no context, so its label is just the one line.
  EXPECT_EQ(rows.back().label, rows.back().name + " · " + rows.back().size_text);
  EXPECT_FALSE(rows.back().drillable);
  EXPECT_FALSE(rows.front().size_text.startsWith("≥ "));
}

TEST(SpaceView, PathListKeepsOneKeyPerDirectoryTree) {
  // The keys come back sorted, and a directory that lies inside another one of the list is
  // dropped: "/a/x" goes when "/a" is there. "/ab" stays beside "/a" because containment is
  // decided at whole path components, not at a text prefix. Paths that differ in case are two
  // directories, and a trailing slash on "/a/" does not keep it from covering "/a/x".
  const struct {
    std::vector<std::filesystem::path> paths;
    std::vector<std::string> keys;
  } cases[] = {
      {{}, {}},
      {{"/b", "/a"}, {paths::compare_key("/a"), paths::compare_key("/b")}},
      {{"/a", "/a"}, {paths::compare_key("/a")}},
      {{"/a", "/A"}, {paths::compare_key("/A"), paths::compare_key("/a")}},
      {{"/a/x", "/a"}, {paths::compare_key("/a")}},
      {{"/a", "/ab"}, {paths::compare_key("/a"), paths::compare_key("/ab")}},
      {{"/a/", "/a/x"}, {paths::compare_key("/a/")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.paths));
    EXPECT_EQ(build_path_list(c.paths), c.keys);
  }
}

// Runs the page's handlers against a real window and a state filled by events. With the two
// sources set up here, choice 0 is all sources, 1 is /games/a and 2 is /games/b; the tests below
// rely on these numbers.
class SpacePage : public PumpFixture {
 protected:
  SpacePage() {
    // The handlers read the time from now_ instead of the system clock, so a test can move past a
    // deadline without waiting.
    const HandlerParts parts{&win_, &state_, *sender_, std::make_shared<std::atomic<bool>>(false),
                             [this] { return now_; }};
    install_frame_handlers(win_, parts);
    install_space_handlers(win_, parts);
    settings_.sources.push_back(records::Source{"/games/a", records::SourceKind::Root, {}});
    settings_.sources.push_back(records::Source{"/games/b", records::SourceKind::Custom, {}});
  }

  // Copies settings_ into the state on each call. A test therefore changes settings_ first and
  // calls this again to have the list of choices rebuilt.
  void show_choices(std::vector<records::Item> instances = {}) {
    UiState& s = state();
    s.settings = settings_;
    s.instance_items = std::move(instances);
    show_space_page(win_, s);
  }

  // After this the event's direct effects can be checked. Reactions to properties the pump wrote
  // come later, when the event loop runs, so tests that need them call processEvents as well.
  void apply(app::Event event) {
    send(std::move(event));
    tick();
  }

  // Stamps the result with the current generation; a result that carries an older one is ignored,
  // as the test on a running analysis shows.
  void show_tree(const SmallTree& t) { apply(app::event::SpaceResult{t.tree, state().space_generation}); }

  records::Settings settings_;
};

records::Item instance(const std::string& name, const std::filesystem::path& path) {
  records::Item item;
  item.name = name;
  item.path = path;
  return item;
}

TEST_F(SpacePage, SourceChoicesListAllSourcesEachSourceAndEachFurtherGameDirectory) {
  // /games/a is already a source, so its instance adds no choice. C and C2 share a directory that
  // is not a source, which gives one further entry, named after the first of them.
  show_choices({instance("A", "/games/a"), instance("C", "/games/c"), instance("C2", "/games/c")});
  const QString a = QString::fromStdString(paths::display_text("/games/a"));
  const QString b = QString::fromStdString(paths::display_text("/games/b"));
  const QString c = QString::fromStdString(paths::display_text("/games/c"));
  EXPECT_EQ(win_.space_root_options(), (QStringList{"全部来源", a, b, "C · " + c}));
  const auto& choices = state().space_root_choices;
  ASSERT_EQ(choices.size(), 4u);
  // Two sources and three instance paths make five. Repeated directories are still in this list,
  // although the choices themselves name each directory once.
  EXPECT_EQ(choices[0].size(), 5u) << "all sources, then every game directory";
  EXPECT_EQ(choices[3], std::vector<std::filesystem::path>{"/games/c"});
}

TEST_F(SpacePage, AChoiceThatNowCoversOtherDirectoriesDiscardsTheTree) {
  show_choices();
  SmallTree t;
  show_tree(t);
  ASSERT_TRUE(state().space_tree);
  win_.set_space_root_index(1);  // /games/a; the user's change discards
  // The change handler does not run inside the setter but from the event loop, so the tree is gone
  // only after this call.
  QCoreApplication::processEvents();
  EXPECT_FALSE(state().space_tree);
  show_tree(t);
  ASSERT_TRUE(state().space_tree);

  // Rebuilding the list keeps the tree as long as the directories behind the chosen index are the
  // same.
  show_choices();  // the same directories behind choice 1
  EXPECT_TRUE(state().space_tree);
  // Index 1 stays valid, but another directory has moved into its place. Comparing the index alone
  // would leave the tree of /games/a on display under the name of /games/b.
  settings_.sources.erase(settings_.sources.begin());
  show_choices();  // choice 1 is now /games/b
  EXPECT_FALSE(state().space_tree);
  EXPECT_EQ(win_.space_tiles()->rowCount(), 0);
  EXPECT_EQ(win_.space_categories()->rowCount(), 0);
  EXPECT_EQ(win_.space_status_text(), "请开始分析，统计实际文件大小");

  // Only "全部来源" is left, so index 1 no longer exists and the choice falls back to 0.
  settings_.sources.clear();
  show_choices();
  EXPECT_EQ(win_.space_root_index(), 0) << "past the end";
}

TEST_F(SpacePage, DrillingInAndUpWalksTheSameNodesBackAndClearsTheSelection) {
  show_choices();
  SmallTree t(/*second_root=*/true);
  show_tree(t);
  EXPECT_EQ(state().space_node, 0u) << "two roots: the page opens on all sources";
  EXPECT_EQ(win_.space_location_text(), "全部来源");

  // Opening a directory puts the node shown so far on the way back, which the two Up actions below
  // retrace in reverse order.
  win_.space_tile_action(static_cast<int>(t.root), ui::TileAction::Open);
  win_.space_tile_action(static_cast<int>(t.saves), ui::TileAction::Select);
  EXPECT_EQ(win_.space_selected_tile(), static_cast<int>(t.saves));
  win_.space_tile_action(static_cast<int>(t.saves), ui::TileAction::Open);
  EXPECT_EQ(state().space_node, t.saves);
  EXPECT_EQ(win_.space_selected_tile(), -1);
  // notes is not inside saves, the directory shown. The handler goes by the node id and does not
  // ask whether the node has a tile at the moment.
  win_.space_tile_action(static_cast<int>(t.notes), ui::TileAction::Open);  // a file: selected, not opened
  EXPECT_EQ(state().space_node, t.saves);
  EXPECT_EQ(win_.space_selected_tile(), static_cast<int>(t.notes));

  // Up pays no heed to the node it is given: 7 and -1 both lead to the previous directory.
  win_.space_tile_action(7, ui::TileAction::Up);
  EXPECT_EQ(state().space_node, t.root);
  EXPECT_EQ(win_.space_selected_tile(), -1);
  win_.space_tile_action(-1, ui::TileAction::Up);
  EXPECT_EQ(state().space_node, 0u);
  EXPECT_FALSE(win_.space_can_go_up());
  win_.space_tile_action(-1, ui::TileAction::Up);
  EXPECT_EQ(state().space_node, 0u) << "nothing above the top";
}

TEST_F(SpacePage, SelectionFillsTheDetailsAndAnUnknownNodeClearsThem) {
  show_choices();
  SmallTree t;
  show_tree(t);
  EXPECT_EQ(state().space_node, t.root) << "one root: the page opens on it";
  win_.space_tile_action(static_cast<int>(t.world), ui::TileAction::Select);
  // The item's name "Old World" takes the place of the folder name w1, and the last line is the
  // item's own context.
  EXPECT_EQ(win_.space_selection_text(),
            "Old World · 3.0 KiB\n" + QString::fromStdString(paths::display_text("/games/a/saves/w1")) + "\n实例 A");
  EXPECT_TRUE(win_.space_selection_has_path());
  EXPECT_TRUE(win_.space_selection_has_item());
  // A file has a path to reveal, but without an item there is nothing to look up in the list.
  win_.space_tile_action(static_cast<int>(t.notes), ui::TileAction::Select);
  EXPECT_FALSE(win_.space_selection_has_item());
  // -1 is what a grouped tile sends, and 100000 lies beyond this tree. notes is selected first in
  // each round so that there are details to clear.
  for (int node : {-1, 100000}) {
    win_.space_tile_action(static_cast<int>(t.notes), ui::TileAction::Select);
    win_.space_tile_action(node, ui::TileAction::Select);
    EXPECT_EQ(win_.space_selected_tile(), -1);
    EXPECT_FALSE(win_.space_selection_has_path());
  }
}

TEST_F(SpacePage, TheSelectionFollowsALanguageSwitch) {
  show_choices();
  SmallTree t;
  show_tree(t);
  win_.space_tile_action(static_cast<int>(t.root), ui::TileAction::Select);
  ASSERT_TRUE(win_.space_selection_text().endsWith(QStringLiteral("\n游戏目录")))
      << win_.space_selection_text().toStdString();
  // The tree keeps its context text in Chinese. It is translated when shown, so refreshing the
  // window is enough and the analysis need not run again.
  records::Settings english = settings_;
  english.english = true;
  refresh_all(win_, state(), english);
  EXPECT_EQ(win_.space_selected_tile(), static_cast<int>(t.root));
  EXPECT_TRUE(win_.space_selection_text().endsWith(QStringLiteral("\nGame directory")))
      << win_.space_selection_text().toStdString();
}

TEST_F(SpacePage, RevealAndViewInListSendTheirCommands) {
  show_choices();
  SmallTree t;
  show_tree(t);
  // sent() hands over the commands gathered so far and empties the list, so a bare call discards
  // what the setup caused.
  sent();
  win_.space_tile_action(static_cast<int>(t.mods), ui::TileAction::Reveal);
  // A grouped tile has no path, so of the three actions here just the first leads to a command.
  win_.space_tile_action(-1, ui::TileAction::Reveal);
  win_.space_tile_action(static_cast<int>(t.notes), ui::TileAction::ViewInList);  // no item: nothing
  auto commands = sent();
  ASSERT_EQ(commands.size(), 1u);
  ASSERT_TRUE(is<app::command::RevealPath>(commands[0]));
  EXPECT_EQ(std::get<app::command::RevealPath>(commands[0]).path, std::filesystem::path("/games/a/mods"));

  win_.set_current_page(ui::Page::Storage);
  // Both filters could hide the item looked for. The action has to reset them, or the list could
  // come up without it.
  win_.set_favorites_only(true);
  win_.set_source_filter_index(2);
  win_.space_tile_action(static_cast<int>(t.world), ui::TileAction::ViewInList);
  EXPECT_EQ(win_.current_page(), ui::Page::Overview);
  EXPECT_FALSE(win_.favorites_only());
  EXPECT_EQ(win_.source_filter_index(), 0);
  // The search text is the item's path as displayed, which narrows the list to the place that was
  // clicked.
  EXPECT_EQ(win_.search_text(), QString::fromStdString(paths::display_text("/games/a/saves/w1")));
  EXPECT_EQ(win_.target_item_id(), "world-1");
  commands = sent();
  ASSERT_GE(commands.size(), 2u);
  EXPECT_TRUE(is<app::command::ReloadItems>(commands[0])) << "the page choice queried the list";
  // ShowItem follows the list query.
  ASSERT_TRUE(is<app::command::ShowItem>(commands.back()));
  EXPECT_EQ(std::get<app::command::ShowItem>(commands.back()).item_id, "world-1");
}

// "View in list" is one user action: one list query, also once the change watches of the filters
// it reset have run and every deadline has passed.
TEST_F(SpacePage, ViewInListSendsOneListQueryAfterTheChangeWatchesToo) {
  show_choices();
  SmallTree t;
  show_tree(t);
  win_.set_current_page(Page::Favorites);
  win_.set_favorites_only(true);
  win_.set_source_filter_index(2);
  win_.set_search_text(QStringLiteral("old"));
  // Lets the change watches run and their deadlines pass, then drops the commands, so that the
  // queries counted below cannot stem from this setup.
  react();
  advance(std::chrono::seconds(1));
  tick();
  sent();

  win_.space_tile_action(static_cast<int>(t.world), TileAction::ViewInList);
  // The reset filters and the new search text trigger their watches here. Had one of them set a
  // deadline, the tick after the added second would send a second query.
  react();
  advance(std::chrono::seconds(1));
  tick();
  react();
  int queries = 0;
  for (const app::Command& command : sent()) queries += is<app::command::ReloadItems>(command) ? 1 : 0;
  EXPECT_EQ(queries, 1);

  // A later edit of the search text still queries, once, after its deadline.
  win_.set_search_text(QStringLiteral("w1"));
  react();
  tick();
  EXPECT_TRUE(sent().empty()) << "not before the deadline";
  // Moves the clock by the debounce time, after which the waiting query is due at the next tick.
  advance(kQueryDebounce);
  tick();
  queries = 0;
  for (const app::Command& command : sent()) queries += is<app::command::ReloadItems>(command) ? 1 : 0;
  EXPECT_EQ(queries, 1);
}

TEST_F(SpacePage, ReanalyzeSendsTheChosenRootsWithANewGeneration) {
  show_choices();
  win_.set_space_root_index(2);
  sent();
  win_.reanalyze_space();
  auto commands = sent();
  ASSERT_EQ(commands.size(), 1u);
  ASSERT_TRUE(is<app::command::AnalyzeSpace>(commands[0]));
  const auto& analyze = std::get<app::command::AnalyzeSpace>(commands[0]);
  // The request number is the generation the page now waits for, which is how the answer is
  // matched to this analysis later.
  EXPECT_EQ(analyze.request, state().space_generation);
  EXPECT_EQ(analyze.roots, std::vector<std::filesystem::path>{"/games/b"});
  EXPECT_TRUE(win_.busy());
  EXPECT_EQ(win_.space_status_text(), "正在分析实际目录…");

  win_.reanalyze_space();  // busy
  EXPECT_TRUE(sent().empty());
  // No result arrives in this test, so the busy flag is cleared by hand; otherwise it would be
  // what stops the next call, not the missing roots.
  win_.set_busy(false);
  settings_.sources.clear();
  show_choices();  // "全部来源" with no root
  win_.reanalyze_space();
  EXPECT_TRUE(sent().empty());
}

TEST_F(SpacePage, AnAddedDirectoryWaitsForItsAnalysisUntilResultCancelOrFailure) {
  show_choices();
  const std::string endings[] = {"", "自动空间分析已取消", "空间分析失败：读不到"};
  // Each round uses the next number, 11, 12 and 13, so nothing left from an earlier round can end
  // the wait of a later one.
  uint64_t generation = 10;
  for (const std::string& ending : endings) {
    SCOPED_TRACE(ending);
    // Goes back to the first entry, so that the event really changes the choice in each round, and
    // forgets any choice still expected from the pump.
    win_.set_space_root_index(0);
    state().expected_space_root.reset();
    apply(app::event::SourceAdded{"/games/b", ++generation});
    EXPECT_EQ(win_.current_page(), ui::Page::Storage);
    EXPECT_EQ(win_.space_root_index(), 2);
    // The pump notes the index it writes. The change handler compares against it; without the note
    // it would take the change for a user's pick and drop the analysis that is being waited for.
    EXPECT_EQ(state().expected_space_root, 2) << "the pump's own choice";
    EXPECT_TRUE(win_.busy());
    EXPECT_EQ(win_.space_status_text(), "索引刷新后自动分析新增目录…");
    EXPECT_EQ(state().pending_auto_analysis, generation);

    QCoreApplication::processEvents();  // the change reaction once the pump let go: still awaited
    EXPECT_FALSE(state().expected_space_root) << "the pump's own choice is used up by its handler";
    EXPECT_EQ(state().pending_auto_analysis, generation);
    EXPECT_EQ(win_.space_status_text(), "索引刷新后自动分析新增目录…");

    // The text reads like a failure, but the number belongs to another analysis (10 in the first
    // round, while 11 is awaited), so the wait goes on.
    apply(app::event::SpaceStatus{"空间分析失败：别的分析", generation - 1});  // stale
    EXPECT_TRUE(state().pending_auto_analysis);
    // Whether the analysis ends with a tree or with a status, the pending number and directory
    // must both be cleared.
    if (ending.empty()) {
      apply(app::event::SpaceResult{SmallTree().tree, generation});
      EXPECT_TRUE(state().space_tree);
    } else {
      apply(app::event::SpaceStatus{ending, generation});
      EXPECT_EQ(win_.space_status_text(), QString::fromStdString(ending));
    }
    EXPECT_FALSE(state().pending_auto_analysis);
    EXPECT_FALSE(state().pending_analysis_dir);
  }
}

TEST_F(SpacePage, ChangingTheChoiceMakesARunningAnalysisStale) {
  show_choices();
  win_.reanalyze_space();
  const uint64_t running = state().space_generation;
  win_.set_space_root_index(1);
  QCoreApplication::processEvents();
  // The new choice raises the generation, so the result of the analysis still running no longer
  // matches and is dropped on arrival.
  EXPECT_GT(state().space_generation, running);
  apply(app::event::SpaceResult{SmallTree().tree, running});
  EXPECT_FALSE(state().space_tree);
  EXPECT_EQ(win_.space_status_text(), "请开始分析，统计实际文件大小");
}

// Choices the program writes while it holds the interface state reach their handler once it has let
// go: the reset of a choice that no longer exists starts the page over, and the pump's own choice of
// an added directory is used up, so that the user's next pick of that entry counts.
TEST_F(SpacePage, ChoicesTheProgramMakesReachTheirHandlerOnceItHasLetGo) {
  show_choices();
  apply(app::event::SourceAdded{"/games/b", 20});
  ASSERT_EQ(win_.space_root_index(), 2);
  QCoreApplication::processEvents();
  EXPECT_FALSE(state().expected_space_root);
  apply(app::event::SpaceResult{SmallTree().tree, 20});
  win_.set_busy(false);

  // The user leaves the entry and comes back to it: both picks count.
  for (int pick : {0, 2}) {
    const uint64_t before = state().space_generation;
    win_.set_space_root_index(pick);
    QCoreApplication::processEvents();
    // The second pick is the entry the pump had chosen itself. If its note were still there, the
    // handler would pass over this pick and leave the generation as it was.
    EXPECT_GT(state().space_generation, before) << "pick " << pick;
    EXPECT_FALSE(state().space_tree) << "pick " << pick;
  }

  // The settings lose the chosen source: the pump resets the choice and the reset starts over.
  apply(app::event::SpaceResult{SmallTree().tree, state().space_generation});
  ASSERT_TRUE(state().space_tree);
  records::Settings fewer = settings_;
  // Removes /games/b, the source behind the chosen index 2; the remaining choices end at 1.
  fewer.sources.pop_back();
  apply(app::event::SettingsChanged{fewer});
  EXPECT_EQ(win_.space_root_index(), 0);
  // Read before the event loop runs: the index is already 0, but its handler has not raised the
  // generation yet.
  const uint64_t before_reset = state().space_generation;
  QCoreApplication::processEvents();
  EXPECT_GT(state().space_generation, before_reset) << "the reset reached the handler";
}

// A status that announces an analysis gives way when the analysis ends or cannot start.
TEST_F(SpacePage, AStatusThatAnnouncesAnAnalysisGivesWayWhenItEndsOrCannotStart) {
  show_choices();
  apply(app::event::SourceAdded{"/games/b", 30});
  apply(app::event::SpaceStatus{"正在自动分析新增目录…", 30});
  EXPECT_EQ(win_.status_text(), "正在自动分析新增目录…");
  apply(app::event::SpaceResult{SmallTree().tree, 30});
  // The announcement in the window's status line is replaced by the same summary the page shows.
  EXPECT_EQ(win_.status_text(), "逻辑占用 5.5 KiB / 3 个文件 / 0 项未读取");
  EXPECT_EQ(win_.status_text(), win_.space_status_text());

  // A progress report is replaced too, by the cancelled summary in the window's language.
  win_.text_global().set_english(true);
  win_.set_busy(false);
  win_.reanalyze_space();
  apply(app::event::SpaceStatus{"空间分析：已读取 12 个文件，用时 1 秒", state().space_generation});
  SmallTree cancelled;
  // Only the flag is set and no node is marked incomplete, so the expected summary says
  // "cancelled" but has no "≥" before the size.
  cancelled.tree.cancelled = true;
  apply(app::event::SpaceResult{cancelled.tree, state().space_generation});
  EXPECT_EQ(win_.status_text(), "Logical size 5.5 KiB / 3 files / 0 skipped; cancelled, partial result");

  // Another status since the analysis started stays.
  win_.set_busy(false);
  win_.reanalyze_space();
  // The status line now holds a text that is not about the analysis, so the result must not
  // overwrite it. The window is still in English, which is why the stored Chinese text shows up
  // translated.
  apply(app::event::Status{"收藏与标签已保存；只写入本程序数据库"});
  apply(app::event::SpaceResult{SmallTree().tree, state().space_generation});
  EXPECT_EQ(win_.status_text(), "Favorites and tags saved to this app's database");

  // "重新分析" with the controller gone: the page does not claim that an analysis runs.
  win_.text_global().set_english(false);
  win_.set_busy(false);
  // Drops the receiving end, so the page's command can no longer be delivered.
  commands_.reset();
  win_.reanalyze_space();
  // A busy flag left standing would block any later attempt, since the page refuses a new analysis
  // while busy.
  EXPECT_FALSE(win_.busy());
  EXPECT_EQ(win_.space_status_text(), "操作失败：后台服务已停止");
}

}  // namespace
}  // namespace larkspan::ui::shell
