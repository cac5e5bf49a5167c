// The storage page on the real QML: its layout, the tiles, the tile list and category rows, the
// buttons and the source choice, with models filled by hand.

#include <QAccessible>
#include <QQmlProperty>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "space/space_tree.hpp"
#include "ui/support/accessibility_on.hpp"
#include "ui/support/shell_texts.hpp"
#include "ui/support/window_harness.hpp"
#include "window/space_models.hpp"
#include "window/window_enums.hpp"

namespace larkspan::testing {
namespace {

using ui::SpaceCategoryModel;
using ui::SpaceCategoryRow;
using ui::SpaceTileModel;
using ui::SpaceTileRow;

// Builds one tile from its node number and a rectangle in fractions of the tree map. Node 3
// becomes "folder 3" with "5.0 MiB"; a negative node becomes the grouped tile with its own name
// and colour.
SpaceTileRow tile(int node, float x, float y, float w, float h, bool drillable = false) {
  SpaceTileRow row;
  row.name = node >= 0 ? QStringLiteral("folder %1").arg(node) : QStringLiteral("其他小项 / 汇总");
  // The size is the node number plus 2, so the grouped tile with node -1 reads "1.0 MiB". It only
  // gives each tile a different text and has no link to the tile's area.
  row.size_text = QStringLiteral("%1.0 MiB").arg(node + 2);
  // Three lines: name and size, path, instance. The hover test expects exactly this text in the
  // window.
  row.label = row.name + " · " + row.size_text + "\n/games/x\n实例";
  row.node = node;
  row.x = x;
  row.y = y;
  row.width = w;
  row.height = h;
  row.color = node >= 0 ? QColor("#317C56") : QColor("#5D6B7D");
  row.drillable = drillable;
  return row;
}

// The four tiles cover the unit square without overlap: the left half, the upper right quarter,
// and two eighths below it. Tests address them by position: 0 is the only one that can be drilled
// into, 3 is the grouped one.
std::vector<SpaceTileRow> sample_tiles() {
  return {tile(3, 0, 0, 0.5f, 1, true), tile(5, 0.5f, 0, 0.5f, 0.5f), tile(8, 0.5f, 0.5f, 0.25f, 0.5f),
          tile(-1, 0.75f, 0.5f, 0.25f, 0.5f)};
}

// Shares are fractions of the full bar and deliberately independent of the size texts, which just
// count from "0.0 KiB" to "5.0 KiB". They include both ends, 0 and 1.
std::vector<SpaceCategoryRow> sample_categories() {
  const char* labels[] = {"存档", "资源包", "模组", "光影包", "数据包", "其他文件"};
  const float shares[] = {0.5f, 0.f, 0.25f, 0.f, 0.f, 1.f};
  std::vector<SpaceCategoryRow> rows;
  for (int i = 0; i < 6; ++i)
    rows.push_back({labels[i], QStringLiteral("%1.0 KiB").arg(i), shares[i], QColor("#8E5BAD")});
  return rows;
}

// Opens the storage page in a window of fixed size and records what its tiles and buttons send.
// Tests call fill() themselves, so a test can also look at the page without data.
class StoragePage : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests need not check again
    // that the window loaded and the page exists.
    ASSERT_TRUE(h.loaded());
    h.resize(1260, 790);
    h.win().set_current_page(ui::Page::Storage);
    // The page is looked up right after this; without settling it might not be built yet.
    h.settle();
    ASSERT_NE(page(), nullptr);
    h.win().on_space_tile_action([this](int node, int action) { actions.emplace_back(node, action); });
  }

  // Searched afresh on each call, because the page goes away when another one is selected.
  QQuickItem* page() { return h.region_item("StoragePage"); }
  QQuickItem* named(const char* name) { return find_item(page(), name); }

  // Hands two new models to the window and writes the texts around them. Selection, button flags
  // and source options stay as they were, so a test sets those on its own.
  void fill() {
    h.win().set_space_tiles(std::make_unique<SpaceTileModel>(sample_tiles()));
    h.win().set_space_categories(std::make_unique<SpaceCategoryModel>(sample_categories()));
    h.win().set_space_status_text("逻辑占用 14.0 MiB / 12 个文件 / 0 项未读取");
    h.win().set_space_location_text("/games/x");
    h.win().set_space_suggestions_text("存档占用：4.0 MiB。先备份，再检查不再使用的世界。");
    h.settle();
  }

  // The tiles in model order.
  std::vector<QQuickItem*> tiles() {
    std::vector<QQuickItem*> found;
    // The map can have children that are not tiles. Reading a property an item does not have gives
    // an invalid value, so having captionShown marks the tiles.
    for (QQuickItem* child : named("treeMap")->childItems()) {
      if (child->property("captionShown").isValid()) found.push_back(child);
    }
    // Children need not come in model order, and tests compare position i with row i of the model,
    // so they are sorted by their index.
    std::sort(found.begin(), found.end(),
              [](QQuickItem* a, QQuickItem* b) { return a->property("index").toInt() < b->property("index").toInt(); });
    return found;
  }

  // Moves the window size by what the page item still lacks until it has the size asked for.
  void size_item(const char* name, double width, double height) {
    // One step may not be enough, since an item need not grow by as much as the window does; the
    // rest is measured again, up to four times. A width or height of 0 leaves that direction
    // alone. It gives up silently, so the caller must assert the size it needs.
    for (int i = 0; i < 4; ++i) {
      QQuickItem* item = named(name);
      const int dw = width > 0 ? static_cast<int>(std::lround(width - item->width())) : 0;
      const int dh = height > 0 ? static_cast<int>(std::lround(height - item->height())) : 0;
      if (dw == 0 && dh == 0) return;
      h.resize(h.window().width() + dw, h.window().height() + dh);
    }
  }

  WindowHarness h;
  // Pairs of node and action in the order they were sent. In the tests, 0 is a click, 1 a double
  // click that drills in, 2 going up, 3 revealing and 4 viewing in the list.
  std::vector<std::pair<int, int>> actions;
};

TEST_F(StoragePage, WorkedLayoutExamplesComeOutExactly) {
  fill();
  // A content column 1000 wide: the page is 960, the left column 698, the right column 250.
  QQuickItem* host = h.item("StoragePage");
  // Widens or narrows the window by what the host still lacks, for at most four rounds; the
  // assertion after the loop catches a host that never reached 960.
  for (int i = 0; i < 4 && host->width() != 960; ++i) {
    h.resize(h.window().width() + static_cast<int>(960 - host->width()), h.window().height());
  }
  ASSERT_EQ(host->width(), 960);
  EXPECT_EQ(named("leftColumn")->width(), 698);
  EXPECT_EQ(named("rightColumn")->width(), 250);
  // The right column starts 12 after the left one ends: 698 + 12 = 710, and 710 + 250 = 960 fills
  // the page exactly.
  EXPECT_EQ(named("rightColumn")->x(), 710);

  // A left column 475 high with 32-high selection buttons: tree map 245, tile list 120.
  size_item("leftColumn", 0, 475);
  ASSERT_EQ(named("leftColumn")->height(), 475);
  EXPECT_EQ(named("revealButton")->height(), 32);
  // Tree map 245, buttons 32, details 60 and tile list 120 make 457 of the 475, leaving 18 for the
  // spacing between them.
  EXPECT_EQ(named("treeMap")->height(), 245);
  EXPECT_EQ(named("selectionDetails")->height(), 60);
  EXPECT_EQ(named("tileList")->height(), 120);
  // The list must end exactly at the bottom of the column, so no height is left over or cut off.
  EXPECT_EQ(named("tileList")->y() + 120, 475);
}

TEST_F(StoragePage, ALowPageKeepsItsColumnAt550AndScrollsWithinTheVisibleWidth) {
  fill();
  QQuickItem* host = h.item("StoragePage");
  // Takes the host's present height off the window and adds 400, which keeps the parts around the
  // host as they are. With a host of 700 in a window of 790, the new window is 490 high.
  h.resize(h.window().width(), h.window().height() - static_cast<int>(host->height()) + 400);
  ASSERT_EQ(host->height(), 400);
  QQuickItem* column = named("storageColumn");
  EXPECT_GE(column->height(), 550);
  QQuickItem* scroller = named("storageScroller");
  // The scroll range must equal the column's height: if smaller, the bottom could not be reached;
  // if larger, there would be empty space to scroll into.
  EXPECT_DOUBLE_EQ(scroller->property("contentHeight").toDouble(), column->height());
  EXPECT_LT(column->width(), host->width()) << "the vertical bar takes its width from the content";
  // The right column, 250 wide, must end at the narrowed column's edge, so the scroll bar does not
  // cover it.
  EXPECT_EQ(named("rightColumn")->x() + 250, column->width());
}

TEST_F(StoragePage, TilesUseTheUnroundedProductsAndShowCaptionsOnlyWhenLargeEnough) {
  fill();
  QQuickItem* area = named("treeMap");
  const double w = area->width(), hgt = area->height();
  const auto rows = sample_tiles();
  const auto shown = tiles();
  ASSERT_EQ(shown.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(shown[i]->x(), static_cast<double>(rows[i].x) * w);
    EXPECT_DOUBLE_EQ(shown[i]->y(), static_cast<double>(rows[i].y) * hgt);
    // A tile is one pixel smaller than its share of the map, which leaves a gap to its neighbour,
    // and is held at 0 so that a tiny share cannot turn negative. Position and size are compared
    // without rounding to whole pixels.
    EXPECT_DOUBLE_EQ(shown[i]->width(), std::max(static_cast<double>(rows[i].width) * w - 1, 0.0));
    EXPECT_DOUBLE_EQ(shown[i]->height(), std::max(static_cast<double>(rows[i].height) * hgt - 1, 0.0));
  }

  // Pixel sizes around the caption's limits (strictly above 65 x 32).
  const struct {
    double width, height;
    bool caption;
  } cases[] = {{65, 100, false}, {66, 33, true}, {100, 32, false}, {65.5, 32.5, true}, {40, 20, false}};
  // Each case differs in which limit it meets: 65 wide and 32 high lie exactly on a limit and show
  // nothing, while 65.5 x 32.5 is just above both and shows its caption.
  std::vector<SpaceTileRow> sized;
  // The fraction whose tile is as close to `pixels` as a float allows without going above it.
  const auto fraction = [](double pixels, double area) {
    // Inverts the page's formula, width = fraction * area - 1. Rounding to float can land slightly
    // above the target, and 65.00001 would already count as above 65, so the value is stepped down
    // float by float until the result is not larger.
    float f = static_cast<float>((pixels + 1) / area);
    while (static_cast<double>(f) * area - 1 > pixels) f = std::nextafter(f, 0.0f);
    return f;
  };
  for (const auto& c : cases) {
    // The node number is the case's index, so the sized tiles come back from tiles() in the same
    // order as the cases.
    sized.push_back(tile(static_cast<int>(sized.size()), 0, 0, fraction(c.width, w), fraction(c.height, hgt)));
  }
  h.win().set_space_tiles(std::make_unique<SpaceTileModel>(sized));
  h.settle();
  const auto captioned = tiles();
  ASSERT_EQ(captioned.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // The step down to a float leaves the tile a little under the pixels asked for, hence a
    // tolerance here and not an exact comparison.
    EXPECT_NEAR(captioned[i]->width(), cases[i].width, 1e-3);
    EXPECT_EQ(captioned[i]->property("captionShown").toBool(), cases[i].caption);
    QQuickItem* caption = find_item(captioned[i], "tileCaption");
    ASSERT_NE(caption, nullptr);
    // A tile that is too small must not even create its caption's content: the item inside stays
    // null, which is more than being hidden.
    EXPECT_EQ(caption->property("item").value<QQuickItem*>() != nullptr, cases[i].caption);
  }
}

// A long name is cut with "…" inside its tile, on its own line; the size line below stays whole.
TEST_F(StoragePage, ACaptionElidesItsNameAndSizeLinesEachInsideTheTile) {
  std::vector<SpaceTileRow> rows = sample_tiles();
  rows[1].name = QStringLiteral("A world with a very long name that never fits into its tile on the tree map");
  h.win().set_space_tiles(std::make_unique<SpaceTileModel>(rows));
  h.settle();
  QQuickItem* long_tile = tiles()[1];
  // The tile must be large enough for a caption at all; otherwise the elision checks below would
  // have nothing to measure.
  ASSERT_TRUE(long_tile->property("captionShown").toBool());
  QQuickItem* name = find_item(long_tile, "tileName");
  QQuickItem* size = find_item(long_tile, "tileSize");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(size, nullptr);
  EXPECT_TRUE(name->property("truncated").toBool()) << "the name is elided";
  // Measures the text as drawn, not the width of its item, and maps it into the tile's
  // coordinates: the last drawn pixel has to stay at least 5 from the right edge.
  EXPECT_LE(name->mapRectToItem(long_tile, QRectF(0, 0, name->property("contentWidth").toReal(), name->height())).right(),
            long_tile->width() - 5);
  EXPECT_FALSE(size->property("truncated").toBool());
  EXPECT_EQ(size->property("text").toString(), rows[1].size_text);
  EXPECT_GE(size->y(), name->y() + name->height()) << "the size keeps its own line";
}

// Walks one set of tiles through selection, hover, clicks and the context menu. The model is not
// replaced on the way, so the tile pointers taken at the start stay usable.
TEST_F(StoragePage, SelectionBorderHoverTextAndClicksOnTiles) {
  fill();
  auto shown = tiles();
  // The selection is a node number, not a position: node 5 is the tile at index 1, so only the
  // second expected width is 2.
  h.win().set_space_selected_tile(5);
  h.settle();
  const int widths[] = {0, 2, 0, 0};
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i]->property("border").value<QObject*>()->property("width").toInt(), widths[i]) << i;
  }
  // The value -1 means that nothing is selected, but it is also the grouped tile's node. A plain
  // comparison of the two would draw a border around the grouped tile.
  h.win().set_space_selected_tile(-1);
  h.settle();
  EXPECT_EQ(shown[3]->property("border").value<QObject*>()->property("width").toInt(), 0) << "grouped tile";

  h.hover(shown[2]);
  EXPECT_EQ(h.win().space_selection_text(), sample_tiles()[2].label);
  // Moves the pointer to the window's corner, away from the tiles, to see whether leaving a tile
  // clears the text.
  QTest::mouseMove(&h.window(), QPoint(2, 2));
  h.settle();
  EXPECT_EQ(h.win().space_selection_text(), sample_tiles()[2].label) << "leaving keeps the text";

  h.click(shown[3]);
  QTest::mouseDClick(&h.window(), Qt::LeftButton, {}, shown[1]->mapToScene({10, 10}).toPoint());
  h.settle();
  QTest::mouseDClick(&h.window(), Qt::LeftButton, {}, shown[0]->mapToScene({10, 10}).toPoint());
  h.settle();
  // A double click also delivers its two single clicks, so it sends action 0 twice. Node 5 cannot
  // be drilled into and stops there; node 3 can, and adds {3, 1}. The grouped tile's click sends
  // {-1, 0}.
  const std::vector<std::pair<int, int>> expected = {{-1, 0}, {5, 0}, {5, 0}, {3, 0}, {3, 0}, {3, 1}};
  EXPECT_EQ(actions, expected);

  actions.clear();
  // Checked before any right click; afterwards the entry exists and the check would say nothing
  // about when it is built.
  EXPECT_EQ(shown[0]->findChild<QObject*>("revealEntry"), nullptr) << "a menu is built when first asked for";
  QTest::mouseClick(&h.window(), Qt::RightButton, {}, shown[3]->mapToScene({10, 10}).toPoint());
  h.settle();
  QObject* entry = shown[3]->findChild<QObject*>("revealEntry");
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->property("enabled").toBool()) << "the grouped tile stands for no directory";
  // Closes the first menu, so that the next right click reaches the tile and not the open menu.
  h.key(Qt::Key_Escape);
  QTest::mouseClick(&h.window(), Qt::RightButton, {}, shown[0]->mapToScene({10, 10}).toPoint());
  h.settle();
  ASSERT_NE(shown[0]->findChild<QObject*>("revealEntry"), nullptr);
  EXPECT_TRUE(shown[0]->findChild<QObject*>("revealEntry")->property("enabled").toBool());
  EXPECT_TRUE(actions.empty()) << "a right press does not select";
  // Emits the entry's signal directly, without finding its place in the popup. Tile 0 has node 3
  // and revealing is action 3, which gives {3, 3}.
  QMetaObject::invokeMethod(shown[0]->findChild<QObject*>("revealEntry"), "triggered");
  EXPECT_EQ(actions, (std::vector<std::pair<int, int>>{{3, 3}}));
  h.key(Qt::Key_Escape);
}

TEST_F(StoragePage, TileListRowsHighlightTheSelectionAndActLikeTiles) {
  fill();
  QQuickItem* list = named("tileList");
  ASSERT_EQ(list->property("count").toInt(), 4);
  QQuickItem* content = list->property("contentItem").value<QQuickItem*>();
  std::vector<QQuickItem*> rows;
  for (QQuickItem* child : content->childItems()) {
    // The node property marks the rows, as the list's content item may hold other children too.
    if (child->property("node").isValid()) rows.push_back(child);
  }
  std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
  ASSERT_EQ(rows.size(), 4u);
  // The second row starts at 30, which is one row's height plus any spacing.
  EXPECT_EQ(rows[1]->y(), 30);
  EXPECT_EQ(rows[1]->width(), list->width());

  // Row 0 is node 3. The last case selects -1, which equals the grouped row's node, and still no
  // row may be highlighted.
  const struct {
    bool light;
    int selected;
    QColor row0, grouped;
  } cases[] = {{true, 3, QColor("#D2EFE2"), QColor(Qt::transparent)},
               {false, 3, QColor("#24443D"), QColor(Qt::transparent)},
               {true, -1, QColor(Qt::transparent), QColor(Qt::transparent)}};
  for (const auto& c : cases) {
    h.win().set_light_theme(c.light);
    h.win().set_space_selected_tile(c.selected);
    h.settle();
    EXPECT_EQ(rows[0]->property("color").value<QColor>(), c.row0);
    EXPECT_EQ(rows[3]->property("color").value<QColor>(), c.grouped);
  }

  h.click(rows[3]);
  QTest::mouseDClick(&h.window(), Qt::LeftButton, {}, rows[0]->mapToScene({10, 10}).toPoint());
  h.settle();
  // The same sequence as on the tree map: one click for the grouped row, then two clicks and the
  // drill-in from the double click on node 3.
  EXPECT_EQ(actions, (std::vector<std::pair<int, int>>{{-1, 0}, {3, 0}, {3, 0}, {3, 1}}));
}

TEST_F(StoragePage, CategoryRowsCentreTheirShareBar) {
  fill();
  std::vector<QQuickItem*> fills;
  // The bars sit at some depth inside the rows, so the whole item tree below the right column is
  // searched. The function calls itself, which is why it is a std::function and not a plain
  // lambda.
  std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
    if (item->objectName() == "shareFill") fills.push_back(item);
    for (QQuickItem* child : item->childItems()) collect(child);
  };
  collect(named("rightColumn"));
  ASSERT_EQ(fills.size(), 6u);
  // Sorted by position in the scene, because the bars have different parents and their own y
  // values cannot be compared.
  std::sort(fills.begin(), fills.end(), [](auto* a, auto* b) {
    return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
  });
  // Share times the full width of 250: 0.5 gives 125 and 0.25 gives 62.5. Centred, the first bar
  // then starts at (250 - 125) / 2 = 62.5, and a full bar at 0.
  const double widths[] = {125, 0, 62.5, 0, 0, 250};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_DOUBLE_EQ(fills[i]->width(), widths[i]) << i;
    EXPECT_DOUBLE_EQ(fills[i]->x(), (250 - widths[i]) / 2) << i;
  }
  EXPECT_EQ(fills[0]->parentItem()->mapToItem(named("rightColumn"), {0, 0}).y(), 26);
  // Rows follow each other every 46, measured from bar to bar inside the right column.
  EXPECT_EQ(fills[1]->parentItem()->mapToItem(named("rightColumn"), {0, 0}).y(), 26 + 46);
}

TEST_F(StoragePage, ButtonsFollowTheirFlagsAndSendTheirActions) {
  fill();
  ui::MainWindow& win = h.win();
  std::vector<std::string> steps;
  win.on_reanalyze_space([&] { steps.push_back("reanalyze"); });
  // Notes the page number passed along and the window's current page at that moment; equal numbers
  // prove that the window was written before the call.
  win.on_page_selected(
      [&](int p) { steps.push_back("page " + std::to_string(p) + " at " + std::to_string(win.current_page())); });
  win.on_find_duplicates([&] { steps.push_back("duplicates"); });

  const char* const node_buttons[] = {"upButton", "revealButton", "viewInListButton"};
  for (const char* name : node_buttons) {
    EXPECT_FALSE(named(name)->isEnabled()) << name;
    // Clicks each button while its flag is still off; the empty action list below shows that none
    // of these clicks got through.
    h.click(named(name));
  }
  EXPECT_TRUE(actions.empty()) << "disabled buttons send nothing";

  win.set_space_can_go_up(true);
  win.set_space_selection_has_path(true);
  win.set_space_selection_has_item(true);
  // No tile has node 7, which does not matter: the buttons send the window's selected number and
  // do not look it up in the model.
  win.set_space_selected_tile(7);
  win.set_busy(true);
  h.settle();
  EXPECT_FALSE(named("reanalyzeButton")->isEnabled());
  EXPECT_FALSE(named("duplicatesButton")->isEnabled());
  EXPECT_TRUE(named("sourceChoice")->isEnabled());
  // These clicks happen while the window is busy. Being busy blocks a new analysis and the
  // duplicate search, but not moving around in results that are already there.
  for (const char* name : node_buttons) h.click(named(name));
  // Going up sends -1 whatever is selected, while revealing and viewing in the list send the
  // selected node 7.
  EXPECT_EQ(actions, (std::vector<std::pair<int, int>>{{-1, 2}, {7, 3}, {7, 4}}));

  win.set_busy(false);
  h.settle();
  h.click(named("reanalyzeButton"));
  h.click(named("duplicatesButton"));
  // The duplicates button first changes the page, then announces it, and starts the search last,
  // so the search's handler already finds the duplicates page selected.
  EXPECT_EQ(steps, (std::vector<std::string>{"reanalyze", "page 12 at 12", "duplicates"}));
  EXPECT_EQ(win.current_page(), ui::Page::Duplicates);
  EXPECT_FALSE(h.region_exists("StoragePage"));
}

TEST_F(StoragePage, SourceChoiceIsLinkedBothWaysWithTheWindow) {
  ui::MainWindow& win = h.win();
  int changes = 0;
  win.on_space_root_changed([&] { ++changes; });
  win.set_space_root_options({"全部来源", "/games/a", "B · /games/b"});
  h.settle();
  QQuickItem* choice = named("sourceChoice");
  EXPECT_EQ(choice->property("count").toInt(), 3);
  // Emits the signal a user's choice would cause, without opening the popup. The window's index
  // and the change callback have to follow from it.
  QMetaObject::invokeMethod(choice, "activated", Q_ARG(int, 1));
  h.settle();
  EXPECT_EQ(win.space_root_index(), 1);
  EXPECT_EQ(changes, 1);
  win.set_space_root_index(0);
  h.settle();
  // The user's choice must not have cut the link: after a write from the application the selector
  // goes back to the first entry.
  EXPECT_EQ(choice->property("currentIndex").toInt(), 0);
  EXPECT_EQ(choice->property("displayText").toString(), "全部来源");
}

// Two sources: /games/x with two worlds, two mods, a resource pack and a handful of small files,
// and a smaller /games/y.
space::SpaceTree sample_tree() {
  space::SpaceTree tree = space::new_tree(true);
  space::ItemLookup lookup;
  constexpr uint64_t kMiB = 1024 * 1024;
  // Adds one node and gives it its own bytes. Directories get 0 here and files their size, so no
  // byte is entered twice along a path.
  const auto add = [&](const std::string& path, uint64_t parent, bool dir, uint64_t bytes) {
    const uint64_t node = space::add_node(tree, path, parent, dir, lookup, 1000, false);
    tree.nodes[node].bytes = bytes;
    return node;
  };
  const uint64_t x = add("/games/x", 0, true, 0);
  const uint64_t saves = add("/games/x/saves", x, true, 0);
  add("/games/x/saves/w1", saves, true, 0);
  // Nodes are numbered in the order they are added, so saves + 1 is w1. Its level.dat takes saves
  // + 2, which makes w2 saves + 3 below. Adding a node between these lines would hang the files
  // under the wrong parent.
  add("/games/x/saves/w1/level.dat", saves + 1, false, 5 * kMiB);
  add("/games/x/saves/w2", saves, true, 0);
  add("/games/x/saves/w2/level.dat", saves + 3, false, 2 * kMiB);
  const uint64_t mods = add("/games/x/mods", x, true, 0);
  add("/games/x/mods/a.jar", mods, false, 3 * kMiB);
  add("/games/x/mods/b.jar", mods, false, kMiB);
  const uint64_t packs = add("/games/x/resourcepacks", x, true, 0);
  add("/games/x/resourcepacks/p.zip", packs, false, 2 * kMiB);
  for (int i = 0; i < 6; ++i) add("/games/x/note" + std::to_string(i) + ".txt", x, false, 2048);
  const uint64_t y = add("/games/y", 0, true, 0);
  add("/games/y/options.txt", y, false, kMiB);
  // The category sums are written by hand and must match the files above: worlds 5 + 2 = 7 MiB,
  // mods 3 + 1 = 4 MiB, and a resource pack of 2 MiB. The rest is options.txt with 1 MiB and six
  // notes of 2048 bytes.
  tree.bytes[static_cast<size_t>(space::SpaceCategory::World)] = 7 * kMiB;
  tree.bytes[static_cast<size_t>(space::SpaceCategory::Mod)] = 4 * kMiB;
  tree.bytes[static_cast<size_t>(space::SpaceCategory::ResourcePack)] = 2 * kMiB;
  tree.bytes[static_cast<size_t>(space::SpaceCategory::Other)] = kMiB + 6 * 2048;
  tree.files = 13;
  tree.skipped = 0;
  // Comes last, when all nodes and their bytes are in the tree; nodes added later would not be in
  // the totals.
  space::sum_totals(tree);
  return tree;
}

// The page as the program shows it in each look: the language is switched through the shell, which
// builds the page's texts, tiles and category rows again in that language.
TEST_F(StoragePage, Screenshots) {
  ShellTexts shell(h.win());
  const struct {
    bool light, english;
    const char* name;
  } looks[] = {{true, false, "light-zh"}, {false, false, "dark-zh"}, {true, true, "light-en"}, {false, true, "dark-en"}};
  for (const auto& look : looks) {
    // Before any analysis, as when the sources first arrive.
    ui::shell::UiState& state = shell.state();
    state.settings.sources = {{"/games/x", records::SourceKind::Root, {}}, {"/games/y", records::SourceKind::Root, {}}};
    // The previous look ended drilled into a directory. Tree, path, node and choices are all
    // cleared, so that this look starts like a first visit.
    state.space_tree.reset();
    state.space_path.clear();
    state.space_node = 0;
    state.space_root_choices.clear();
    // The texts of the last look's analysis: a window that has shown none has them empty.
    h.win().set_space_location_text(QString());
    h.win().set_space_suggestions_text(QString());
    h.win().set_light_theme(look.light);
    // Called even if the language stays the same, as it is the call that builds texts, tiles and
    // rows again from the state.
    shell.switch_language(look.english);
    h.settle();
    h.save_screenshot(std::string("storage-before-") + look.name);

    shell.state().space_tree = sample_tree();
    // The same language again: the new tree is only in the shell's state until this call brings it
    // into the window.
    shell.switch_language(look.english);
    h.win().set_space_selected_tile(0);
    h.settle();
    h.save_screenshot(std::string("storage-treemap-") + look.name);

    // Drilled into /games/x.
    shell.state().space_path = {0};
    // Node 1 is /games/x, the first node added below the root; the path before it holds the root,
    // node 0, as the way back.
    shell.state().space_node = 1;
    shell.switch_language(look.english);
    h.settle();
    h.save_screenshot(std::string("storage-drilled-") + look.name);
  }
}

// What assistive technology reaches of the page, walking the window's accessible tree.
class StorageAccessibility : public StoragePage {
 protected:
  struct Exposed {
    QQuickItem* item;
    QAccessibleInterface* iface;
  };

  // Collects the items below the page together with their interfaces, in tree order. The page item
  // itself is not among them, since an item is not its own ancestor.
  std::vector<Exposed> exposed() {
    std::vector<Exposed> found;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
      // An interface need not belong to a Qt Quick item; the cast then gives null and the element
      // is not listed, but its children are still visited.
      auto* item = qobject_cast<QQuickItem*>(iface->object());
      if (item != nullptr && page()->isAncestorOf(item)) found.push_back({item, iface});
      if (iface->role() == QAccessible::ComboBox) return;  // its parts are the combo box's own
      for (int i = 0; i < iface->childCount(); ++i) {
        if (QAccessibleInterface* child = iface->child(i)) walk(child);
      }
    };
    // Starts at the window and goes down through the children, as a screen reader does. An item
    // missing from its parent's children is thus not found, even if it could be queried directly.
    walk(QAccessible::queryAccessibleInterface(&h.window()));
    return found;
  }

  // The interface of a named element, as reached from the window.
  QAccessibleInterface* exposed_named(const char* name) {
    for (const Exposed& e : exposed()) {
      if (e.item->objectName() == QLatin1String(name)) return e.iface;
    }
    return nullptr;
  }

  // A missing element gives a marker text and not an empty one, so a test can tell an empty name
  // from an element that is not there.
  QString name_of(const char* element) {
    QAccessibleInterface* iface = exposed_named(element);
    return iface == nullptr ? QStringLiteral("<not exposed>") : iface->text(QAccessible::Name);
  }

  // Constructed with the fixture, so it exists before SetUp opens the page, and it goes before the
  // window harness, which belongs to the base class.
  AccessibilityOn accessibility;
};

TEST_F(StorageAccessibility, EachElementExposesWhatItsKindProvidesAndNothingElseShows) {
  fill();
  h.win().set_space_selection_text("folder 3 · 5.0 MiB");
  h.win().set_space_root_options({"全部来源", "/games/a"});
  h.settle();

  // Labels written out here are fixed expectations. Those read from an item or the window only
  // require that the accessible name equals the text on display.
  const struct {
    const char* name;
    QAccessible::Role role;
    QString label;
  } named_elements[] = {
      {"statusLine", QAccessible::StaticText, h.win().space_status_text()},
      {"locationLine", QAccessible::StaticText, "/games/x"},
      {"hintLine", QAccessible::StaticText, named("hintLine")->property("text").toString()},
      {"selectionDetails", QAccessible::StaticText, "folder 3 · 5.0 MiB"},
      {"suggestionsHeading", QAccessible::StaticText, "空间建议"},
      {"suggestionsText", QAccessible::StaticText, h.win().space_suggestions_text()},
      {"sourceChoice", QAccessible::ComboBox, "全部来源"},
      {"reanalyzeButton", QAccessible::Button, "重新分析"},
      {"upButton", QAccessible::Button, named("upButton")->property("text").toString()},
      {"revealButton", QAccessible::Button, named("revealButton")->property("text").toString()},
      {"viewInListButton", QAccessible::Button, named("viewInListButton")->property("text").toString()},
      {"duplicatesButton", QAccessible::Button, "检测重复候选"},
      {"tileList", QAccessible::List, "空间分析"},
  };
  // The texts of the tile-list rows, the category rows and the captions of the tiles.
  QStringList row_texts;
  // Each tile appears twice, in the list as two separate texts and in the map as one caption with
  // a line break. The categories add two texts each, which makes 8 + 12 + 4 = 24.
  for (const SpaceTileRow& row : sample_tiles()) row_texts << row.name << row.size_text;
  for (const SpaceCategoryRow& row : sample_categories()) row_texts << row.label << row.size_text;
  for (const SpaceTileRow& row : sample_tiles()) row_texts << row.name + "\n" + row.size_text;

  QStringList unnamed_texts;
  std::vector<std::string> named_seen;
  for (const Exposed& e : exposed()) {
    const std::string name = e.item->objectName().toStdString();
    SCOPED_TRACE(name + " " + e.item->metaObject()->className());
    const auto* element = std::find_if(std::begin(named_elements), std::end(named_elements),
                                       [&](const auto& n) { return name == n.name; });
    // An element without an entry in the table has to be a plain text; its name is collected and
    // compared as a whole at the end.
    if (element == std::end(named_elements)) {
      EXPECT_EQ(e.iface->role(), QAccessible::StaticText) << "only texts show besides the named elements";
      unnamed_texts << e.iface->text(QAccessible::Name);
      continue;
    }
    named_seen.push_back(name);
    EXPECT_EQ(e.iface->role(), element->role);
    EXPECT_EQ(e.iface->text(QAccessible::Name), element->label);
    // The remaining checks are for buttons: they must not pass as checkable, and their first
    // action has to be a press.
    if (element->role != QAccessible::Button) continue;
    EXPECT_FALSE(e.iface->state().checkable);
    EXPECT_FALSE(e.iface->state().checked);
    ASSERT_NE(e.iface->actionInterface(), nullptr);
    EXPECT_EQ(e.iface->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
  }
  EXPECT_EQ(named_seen.size(), std::size(named_elements)) << "each named element shows exactly once";
  // The tree's order is not what is tested, so both lists are sorted. Repeated texts stay in, so
  // one that is exposed twice or left out still fails.
  row_texts.sort();
  unnamed_texts.sort();
  EXPECT_EQ(unnamed_texts, row_texts);
}

TEST_F(StorageAccessibility, LabelsFollowTheirTextsAndTheLanguage) {
  fill();
  ASSERT_EQ(name_of("reanalyzeButton"), "重新分析");
  // Changes the texts without a shell, so the page's own labels must change by themselves while it
  // stays open.
  h.text().set_english(true);
  h.settle();
  EXPECT_EQ(name_of("reanalyzeButton"), "Reanalyze");
  EXPECT_EQ(name_of("suggestionsHeading"), "Storage suggestions");

  const struct {
    const char* element;
    std::function<void(const QString&)> set;
  } followers[] = {
      {"statusLine", [&](const QString& t) { h.win().set_space_status_text(t); }},
      {"locationLine", [&](const QString& t) { h.win().set_space_location_text(t); }},
      {"selectionDetails", [&](const QString& t) { h.win().set_space_selection_text(t); }},
      {"suggestionsText", [&](const QString& t) { h.win().set_space_suggestions_text(t); }},
  };
  for (const auto& f : followers) {
    // The tags have to arrive in the name unchanged: the text is plain and must not be read as
    // markup.
    f.set(QStringLiteral("first <b>text</b>"));
    h.settle();
    EXPECT_EQ(name_of(f.element), "first <b>text</b>") << f.element;
    f.set(QString());
    h.settle();
    // An empty text must leave the element in the tree with an empty name; had it dropped out, the
    // marker of name_of would come back instead.
    EXPECT_EQ(name_of(f.element), "") << f.element;
  }
}

TEST_F(StorageAccessibility, AButtonsDefaultActionClicksItWhileItIsEnabled) {
  int reanalyzed = 0;
  h.win().on_reanalyze_space([&] { ++reanalyzed; });
  // Finds the button again for each press. The assertion ends only this lambda, not the test, so a
  // missing button also shows up in the checks after the call.
  const auto press = [&](const char* name) {
    QAccessibleInterface* button = exposed_named(name);
    ASSERT_NE(button, nullptr) << name;
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    h.settle();
  };
  press("reanalyzeButton");
  EXPECT_EQ(reanalyzed, 1);
  // The page was not filled and no flag is set, so the button starts out disabled. It must still
  // be found in the tree, but its action must have no effect.
  ASSERT_FALSE(named("upButton")->isEnabled());
  press("upButton");
  EXPECT_TRUE(actions.empty()) << "a disabled button does nothing";
  h.win().set_space_can_go_up(true);
  h.win().set_space_selection_has_path(true);
  h.win().set_space_selected_tile(9);
  h.settle();
  press("upButton");
  press("revealButton");
  EXPECT_EQ(actions, (std::vector<std::pair<int, int>>{{-1, 2}, {9, 3}}));
}

TEST_F(StorageAccessibility, TheTileListIsAVerticalListAlsoWhileEmpty) {
  // Takes the model away entirely, which is a different case from a model without rows. The list
  // must keep its role and simply have no children.
  h.win().set_space_tiles(nullptr);
  h.settle();
  QAccessibleInterface* list = exposed_named("tileList");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  EXPECT_EQ(list->childCount(), 0);
  EXPECT_EQ(named("tileList")->property("orientation").toInt(), Qt::Vertical);
}

// The page must not push its content's size onto the window's layout, or a full page would force
// the window larger when it should scroll.
TEST_F(StoragePage, TheWindowsLayoutSeesMinimum50AndPreferred0WhateverThePageShows) {
  QQuickItem* host = h.item("StoragePage");
  const auto layout_value = [&](const char* name) {
    // Layout values are attached properties, so they are read by name with the host's QML context,
    // in which "Layout" can be resolved.
    return QQmlProperty(host, QString("Layout.") + name, qmlContext(host)).read().toDouble();
  };
  // The first pass has no data, the second has data in a window only 400 high; the same values
  // must come out of both.
  for (int filled = 0; filled < 2; ++filled) {
    if (filled == 1) {
      fill();
      h.resize(1260, 400);  // content taller than the page
    }
    SCOPED_TRACE(filled);
    EXPECT_EQ(host->implicitWidth(), 0);
    EXPECT_EQ(host->implicitHeight(), 0);
    EXPECT_EQ(layout_value("minimumWidth"), 50);
    EXPECT_EQ(layout_value("minimumHeight"), 50);
    // No upper limit may show as infinity or as a very large number, and both count.
    EXPECT_TRUE(std::isinf(layout_value("maximumWidth")) || layout_value("maximumWidth") > 1e30);
    EXPECT_TRUE(std::isinf(layout_value("maximumHeight")) || layout_value("maximumHeight") > 1e30);
  }
  // Runs after the second pass, in the low window: the column is higher than its host, so the
  // equal layout values above were measured while the content really did not fit.
  EXPECT_GT(named("storageColumn")->height(), host->height()) << "the page scrolls instead";
}

}  // namespace
}  // namespace larkspan::testing
