// The content page in the real window: the virtual list of rows, picking, the row menu, keeping the
// selected row in view, the empty state, the bars above the list, the detail panel and its place.

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPointingDevice>
#include <QStandardItemModel>
#include <QStyleHints>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ui/support/shell_texts.hpp"
#include "ui/support/window_harness.hpp"
#include "ui/support/world_rows.hpp"
#include "window/content_rows_model.hpp"
#include "window/window_enums.hpp"

namespace larkspan::testing {
namespace {

using ui::ContentRowData;
using ui::ContentRowsModel;

ContentRowData row_data(int i, bool available = true) {
  ContentRowData row = world_row(i);
  row.available = available;
  row.icon_key = row.id + QStringLiteral(":None");
  row.owner = QStringLiteral("共享目录");
  row.size = QStringLiteral("12.5 MiB");
  row.time = QStringLiteral("2024-03-07 09:05");
  return row;
}

void show_rows(WindowHarness& h, int count) {
  std::vector<ContentRowData> rows;
  for (int i = 0; i < count; ++i) rows.push_back(row_data(i, i % 5 != 3));
  h.win().set_item_rows(std::make_unique<ContentRowsModel>(std::move(rows)));
  h.settle();
}

void add_source(WindowHarness& h) {
  auto sources = std::make_unique<QStandardItemModel>();
  sources->appendRow(new QStandardItem(QStringLiteral("/home/player/.minecraft")));  // owned by the model
  h.win().set_source_rows(std::move(sources));
  h.settle();
}

// The row colours change over 110 ms.
void wait_for_animations(WindowHarness& h) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  h.settle();
}

QQuickItem* list(WindowHarness& h) { return h.item("contentList"); }

// The row delegates that exist, by their id.
std::vector<QQuickItem*> row_items(WindowHarness& h) {
  std::vector<QQuickItem*> rows;
  QQuickItem* content = list(h)->property("contentItem").value<QQuickItem*>();
  for (QQuickItem* child : content->childItems()) {
    if (child->property("itemId").isValid() && child->isVisible()) rows.push_back(child);
  }
  return rows;
}

QQuickItem* row_item(WindowHarness& h, int index) {
  QQuickItem* item = nullptr;
  QMetaObject::invokeMethod(list(h), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
  return item;
}

void right_press(WindowHarness& h, QQuickItem* target, QPointF local) {
  const QPointF scene = target->mapToScene(local);
  qt_handleMouseEvent(&h.window(), scene, h.window().mapToGlobal(scene), Qt::RightButton, Qt::RightButton,
                      QEvent::MouseButtonPress, Qt::NoModifier, 100000);
  qt_handleMouseEvent(&h.window(), scene, h.window().mapToGlobal(scene), Qt::NoButton, Qt::RightButton,
                      QEvent::MouseButtonRelease, Qt::NoModifier, 100001);
  h.settle();
}

// Drawn at all: the bar is there and its handle is not transparent.
bool bar_shows(QQuickItem* bar) {
  if (bar == nullptr || !bar->isVisible()) return false;
  auto* handle = bar->property("contentItem").value<QQuickItem*>();
  return handle != nullptr && handle->isVisible() && handle->opacity() > 0;
}

QObject* row_menu(WindowHarness& h) {
  return h.region_item("ContentPage")->findChild<QObject*>(QStringLiteral("rowMenu"));
}

// Triggers the menu entry at `position` as a choice would.
void choose(QObject* menu, int position) {
  QQuickItem* entry = nullptr;
  QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, position));
  ASSERT_NE(entry, nullptr);
  QMetaObject::invokeMethod(entry, "triggered");
  QCoreApplication::processEvents();
}

TEST(ContentPage, OnlyTheRowsInViewExistAndEachShowsItsRecord) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  std::vector<std::pair<QString, QString>> icon_requests;
  h.win().on_request_row_icon([&](const QString& id, const QString& key) { icon_requests.emplace_back(id, key); });
  show_rows(h, 100000);
  const auto rows = row_items(h);
  const int fits = static_cast<int>(list(h)->height() / 74) + 2;
  EXPECT_GE(static_cast<int>(rows.size()), fits - 2);
  EXPECT_LE(static_cast<int>(rows.size()), fits);
  EXPECT_EQ(icon_requests.size(), rows.size()) << "icons are asked for by the rows in view only";
  EXPECT_EQ(icon_requests.front(),
            std::make_pair(QStringLiteral("world:/saves/w0"), QStringLiteral("world:/saves/w0:None")));

  QQuickItem* first = row_item(h, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->height(), 74);
  // The rows end where the scroll bar that so many rows need begins.
  EXPECT_EQ(first->width(), list(h)->width() - h.item("contentListVerticalBar")->width());
  EXPECT_EQ(find_item(first, "rowTitle")->property("text").toString(), QStringLiteral("存档 · World 0"));
  EXPECT_TRUE(find_item(first, "rowBadge")->isVisible());
  EXPECT_FALSE(find_item(first, "rowIcon")->isVisible());
  EXPECT_EQ(find_item(row_item(h, 3), "rowTitle")->property("color").value<QColor>(), QColor("#DFAA86"));

  // An in-place change reaches the row and makes it ask for its icon again; an equal one does not.
  auto* model = qobject_cast<ContentRowsModel*>(h.win().item_rows());
  icon_requests.clear();
  EXPECT_FALSE(model->set_row(0, *model->row(0)));
  ContentRowData icon_row = *model->row(0);
  QImage image(128, 64, QImage::Format_RGBA8888);
  image.fill(Qt::red);
  icon_row.icon = h.win().images()->put(QStringLiteral("icon/test"), image);
  EXPECT_TRUE(model->set_row(0, icon_row));
  h.settle();
  EXPECT_EQ(icon_requests.size(), 1u);
  QQuickItem* icon = find_item(first, "rowIcon");
  EXPECT_TRUE(icon->isVisible());
  EXPECT_FALSE(find_item(first, "rowBadge")->isVisible());
  EXPECT_EQ(icon->property("paintedWidth").toReal(), 40);
  EXPECT_EQ(icon->property("paintedHeight").toReal(), 20);
}

TEST(ContentPage, AClickPicksTheRowAndADoubleClickAlsoRevealsIt) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  show_rows(h, 5);
  std::vector<std::string> calls;
  h.win().on_select_item([&](const QString& id) {
    calls.push_back("select " + id.toStdString() + " target " + h.win().target_item_id().toStdString());
  });
  h.win().on_show_in_explorer([&] { calls.push_back("reveal " + h.win().target_item_id().toStdString()); });
  h.win().on_toggle_checked([&](const QString& id) { calls.push_back("tick " + id.toStdString()); });

  QQuickItem* row = row_item(h, 2);
  h.click(row, {200, 37});
  EXPECT_EQ(calls, std::vector<std::string>{"select world:/saves/w2 target world:/saves/w2"});
  wait_for_animations(h);
  EXPECT_EQ(row->property("color").value<QColor>().name(), QStringLiteral("#24443d"));
  EXPECT_TRUE(list(h)->hasActiveFocus()) << "the list takes the keys with the pick";

  calls.clear();
  const QPointF at = row->mapToScene({200, 37});
  const QPointF global = h.window().mapToGlobal(at);
  for (int i = 0; i < 2; ++i) {
    qt_handleMouseEvent(&h.window(), at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                        Qt::NoModifier, 200000 + i * 20);
    qt_handleMouseEvent(&h.window(), at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                        Qt::NoModifier, 200010 + i * 20);
  }
  h.settle();
  const std::string select = "select world:/saves/w2 target world:/saves/w2";
  EXPECT_EQ(calls, (std::vector<std::string>{select, select, select, "reveal world:/saves/w2"}));

  // The check-box strip neither picks the row nor opens a menu.
  calls.clear();
  h.click(row_item(h, 4), {22, 37});
  EXPECT_EQ(calls, std::vector<std::string>{"tick world:/saves/w4"});
  right_press(h, row_item(h, 4), {20, 37});
  EXPECT_FALSE(row_menu(h)->property("visible").toBool());
}

TEST(ContentPage, TheRowMenuActsOnTheItemItWasOpenedFor) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  show_rows(h, 5);
  std::vector<std::pair<QString, int>> actions;
  h.win().on_row_action([&](const QString& id, int action) { actions.emplace_back(id, action); });

  right_press(h, row_item(h, 1), {300, 30});
  QObject* menu = row_menu(h);
  ASSERT_TRUE(menu->property("visible").toBool());
  EXPECT_EQ(menu->property("count").toInt(), 9);
  // Another row changes: the menu stays and acts on the item it was opened for.
  auto* model = qobject_cast<ContentRowsModel*>(h.win().item_rows());
  model->set_row(3, row_data(33));
  h.settle();
  ASSERT_TRUE(menu->property("visible").toBool());
  choose(menu, 5);
  EXPECT_EQ(actions, (std::vector<std::pair<QString, int>>{{QStringLiteral("world:/saves/w1"), 5}}));

  // Every entry raises its own number, in both languages.
  const char* const english[] = {"Show in file manager", "Copy path Ctrl+C", "Rename F2",    "Copy", "Move", "Backup",
                                 "Recycle Delete",       "Toggle favorite",  "Open launcher"};
  h.text().set_english(true);
  h.settle();
  for (int entry = 0; entry < 9; ++entry) {
    actions.clear();
    right_press(h, row_item(h, 0), {300, 30});
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, entry));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->property("text").toString(), QString::fromUtf8(english[entry]));
    EXPECT_TRUE(item->isEnabled());
    choose(menu, entry);
    EXPECT_EQ(actions, (std::vector<std::pair<QString, int>>{{QStringLiteral("world:/saves/w0"), entry}}));
  }

  // A new list while the menu is open: the menu goes and nothing is raised.
  actions.clear();
  right_press(h, row_item(h, 0), {300, 30});
  ASSERT_TRUE(menu->property("visible").toBool());
  show_rows(h, 3);
  EXPECT_FALSE(menu->property("visible").toBool());
  EXPECT_TRUE(actions.empty());
}

// The title, owner and path lines stand inside the row's 54-pixel text column: nothing of them is
// painted in the row's bottom padding or in the next row, in either theme.
// The rows change in place: when the menu's item leaves the list, in whatever way, its menu goes and
// a choice it still had raises nothing.
TEST(ContentPage, ARowMenuClosesWhenItsItemLeavesTheList) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  std::vector<std::pair<QString, int>> actions;
  h.win().on_row_action([&](const QString& id, int action) { actions.emplace_back(id, action); });
  const auto without_w2 = [](int row) { return row_data(row < 2 ? row : row + 1); };
  const struct {
    const char* what;
    std::function<void(ContentRowsModel&)> change;
  } cases[] = {
      {"its row holds another item", [](ContentRowsModel& model) { model.set_row(2, row_data(77)); }},
      {"its row is removed",
       [&](ContentRowsModel& model) {
         model.replace(4, without_w2, {ui::RowBlock{2, 1, 0}}, [](int) { return false; });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    show_rows(h, 5);
    actions.clear();
    right_press(h, row_item(h, 2), {300, 30});
    QObject* menu = row_menu(h);
    ASSERT_TRUE(menu->property("visible").toBool());
    c.change(*qobject_cast<ContentRowsModel*>(h.win().item_rows()));
    h.settle();
    EXPECT_FALSE(menu->property("visible").toBool());
    choose(menu, 6);
    EXPECT_TRUE(actions.empty());
  }
}

TEST(ContentPage, TheRowsLinesStayInTheirTextColumn) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  show_rows(h, 3);
  for (const bool light : {false, true}) {
    SCOPED_TRACE(light ? "light" : "dark");
    h.win().set_light_theme(light);
    wait_for_animations(h);
    QQuickItem* row = row_item(h, 0);
    for (const char* name : {"rowTitle", "rowSize", "rowTime", "rowOwner", "rowPath"}) {
      SCOPED_TRACE(name);
      QQuickItem* line = find_item(row, name);
      const QRectF box = line->mapRectToItem(row, QRectF(0, 0, line->width(), line->height()));
      EXPECT_GE(box.top(), 10);
      EXPECT_LE(box.bottom(), 64);
    }
    const QImage shot = h.render();
    const QColor plain(light ? "#FFFFFF" : "#171F2A");
    for (int index = 0; index < 3; ++index) {
      const QRectF rect = WindowHarness::scene_rect(row_item(h, index));
      int painted = 0;
      for (int y = static_cast<int>(rect.top()) + 64; y < static_cast<int>(rect.top()) + 74; ++y) {
        for (int x = static_cast<int>(rect.left()) + 94; x < static_cast<int>(rect.right()) - 10; ++x) {
          if (shot.pixelColor(x, y) != plain) ++painted;
        }
      }
      EXPECT_EQ(painted, 0) << "pixels of text below the column of row " << index;
    }
  }
}

TEST(ContentPage, TheSelectedRowIsScrolledIntoViewTopEdgeFirst) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  show_rows(h, 200);
  QQuickItem* view = list(h);
  const double height = view->height();
  const auto offset = [&] { return -view->property("contentY").toDouble(); };

  h.win().set_selected_row(50);  // below: its bottom edge becomes the list's bottom edge
  h.settle();
  EXPECT_DOUBLE_EQ(offset(), height - 50 * 74 - 74);
  const double kept = offset();
  h.win().set_selected_row(49);  // fully visible: no scrolling
  h.settle();
  EXPECT_DOUBLE_EQ(offset(), kept);
  h.win().set_selected_row(2);  // above: its top edge becomes the list's top edge
  h.settle();
  EXPECT_DOUBLE_EQ(offset(), -2 * 74);
  h.win().set_selected_row(-1);
  h.settle();
  EXPECT_DOUBLE_EQ(offset(), 0);
}

TEST(ContentPage, TheEmptyStateSaysWhyTheListIsEmpty) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  show_rows(h, 0);
  ASSERT_TRUE(h.region_exists("ContentPage"));
  QQuickItem* host = h.item("EmptyState");
  ASSERT_TRUE(host->property("active").toBool());
  const auto message = [&] { return h.item("emptyMessage")->property("text").toString(); };
  const QString none = QStringLiteral("尚未添加目录\n在设置中添加 Minecraft 根目录或自定义游戏目录");
  h.win().set_busy(true);
  h.settle();
  EXPECT_EQ(message(), none);
  add_source(h);
  EXPECT_EQ(message(), QStringLiteral("正在发现目录与读取元信息…"));
  h.win().set_busy(false);
  h.settle();
  EXPECT_EQ(message(), QStringLiteral("没有匹配结果\n可修改搜索条件或刷新；诊断信息在设置中查看"));
  EXPECT_EQ(host->height(), 120);
  EXPECT_DOUBLE_EQ(WindowHarness::scene_rect(host).top(), WindowHarness::scene_rect(list(h)).bottom());
  h.text().set_english(true);
  h.settle();
  EXPECT_EQ(message(), QStringLiteral("No matches\nChange filters or refresh. Diagnostics are available in Settings."));

  show_rows(h, 2);
  EXPECT_FALSE(host->property("active").toBool());
}

TEST(ContentPage, TheListGivesTheEmptyStateItsHeightAndTakesItBack) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  const double table = h.item("ContentTable")->height();
  for (const int rows : {0, 40, 0, 3}) {
    SCOPED_TRACE(rows);
    show_rows(h, rows);
    const bool empty = rows == 0;
    EXPECT_EQ(h.item("EmptyState")->property("active").toBool(), empty);
    EXPECT_DOUBLE_EQ(list(h)->height(), table - 35 - (empty ? 120 : 0));
    if (empty) {
      EXPECT_DOUBLE_EQ(WindowHarness::scene_rect(h.item("EmptyState")).top(),
                       WindowHarness::scene_rect(list(h)).bottom());
    }
  }
}

TEST(ContentPage, ThePanelTakes330PixelsFourteenFromTheTable) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  show_rows(h, 3);
  // A window 1024 wide: the sidebar takes 184, the column 840, the page 800.
  h.resize(1024, 790);
  QQuickItem* page = h.region_item("ContentPage");
  ASSERT_EQ(page->width(), 800);
  QQuickItem* table = h.item("ContentTable");
  EXPECT_EQ(table->width(), 800);
  EXPECT_FALSE(h.item("DetailPanel")->property("active").toBool());

  h.win().set_target_item_id(QStringLiteral("world:/saves/w1"));
  h.settle();
  QQuickItem* panel = h.item("DetailPanel");
  ASSERT_TRUE(panel->property("active").toBool());
  EXPECT_EQ(table->width(), 456);
  EXPECT_EQ(panel->x(), 470);
  EXPECT_EQ(panel->width(), 330);
  EXPECT_EQ(h.item("tableHeader")->height(), 35);
  EXPECT_EQ(h.item("sortBySize")->width(), 105);
  EXPECT_EQ(h.item("sortByTime")->width(), 140);

  QQuickItem* close = h.item("close_button");
  EXPECT_EQ(close->width(), 34);
  EXPECT_EQ(close->x(), 268);
  EXPECT_EQ(h.item("details_view")->mapToItem(panel, QPointF(0, 0)).y(), 14 + 48 + 10);
  h.click(close);
  EXPECT_TRUE(h.win().target_item_id().isEmpty());
  EXPECT_FALSE(h.item("DetailPanel")->property("active").toBool());
}

// Turns the wheel over an item once; a turn with `pixels` comes from a touchpad, which reports its distance.
void send_wheel(WindowHarness& h, QQuickItem* over, QPoint angle, QPoint pixels = {},
                Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  static const QPointingDevice touchpad(QStringLiteral("touchpad"), 2, QInputDevice::DeviceType::TouchPad,
                                        QPointingDevice::PointerType::Finger,
                                        QInputDevice::Capability::Position | QInputDevice::Capability::Scroll |
                                            QInputDevice::Capability::PixelScroll,
                                        1, 0);
  const QPointF at = over->mapToScene({over->width() / 2, over->height() / 2});
  QWheelEvent event(at, h.window().mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false,
                    Qt::MouseEventNotSynthesized, pixels.isNull() ? QPointingDevice::primaryPointingDevice() : &touchpad);
  // The list ignores a turn that seems to come at the same instant as the one before.
  static ulong timestamp = 0;
  timestamp += 1000;
  event.setTimestamp(timestamp);
  QCoreApplication::sendEvent(&h.window(), &event);
}

// Lets a list that glides to its new place get there.
void wait_for_glide(WindowHarness& h) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 600) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  h.settle();
}

// Turns the mouse wheel sideways over an item, as a touchpad or a tilting wheel does.
void wheel_sideways(WindowHarness& h, QQuickItem* over, int degrees_times_eight) {
  send_wheel(h, over, QPoint(degrees_times_eight, 0));
  wait_for_glide(h);
}

QQuickItem* horizontal_bar(WindowHarness& h) { return h.item("contentListHorizontalBar"); }

bool horizontal_bar_shown(WindowHarness& h) {
  QQuickItem* bar = horizontal_bar(h);
  return bar != nullptr && bar->isVisible() && bar->width() > 0 && bar->property("size").toDouble() < 1;
}

// A window below its minimum width, as a tiling window manager may force: with the panel shown the table
// is 332 wide, narrower than a row's layout; without it the table keeps 676.
constexpr int kNarrowWindow = 900;

void show_narrow_with_panel(WindowHarness& h, int rows) {
  show_rows(h, rows);
  h.window().setMinimumWidth(0);
  h.resize(kNarrowWindow, 790);
  h.win().set_target_item_id(QStringLiteral("world:/saves/w1"));
  h.settle();
}

TEST(ContentPage, AWheelNotchMovesTheRowsAtOnceByTheSystemsNumberOfLines) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  show_rows(h, 1000);
  QQuickItem* view = list(h);
  const double step = QGuiApplication::styleHints()->wheelScrollLines() * 24.0;
  const double bottom = view->property("contentHeight").toDouble() - view->height();
  ASSERT_GT(bottom, 10 * step);
  const struct {
    const char* what;
    double from;
    int angle;
    double to;
  } cases[] = {{"a notch down", 0, -120, step},
               {"three notches in one turn", 0, -360, 3 * step},
               {"half a notch of a fine wheel", 0, -60, step / 2},
               {"a notch up", 5 * step, 120, 4 * step},
               {"a notch up at the top", 0, 120, 0},
               {"a notch down near the end", bottom - 10, -120, bottom},
               {"a notch down at the end", bottom, -120, bottom}};
  QQuickItem* bar = h.item("contentListVerticalBar");
  ASSERT_TRUE(bar_shows(bar)) << "more rows than fit: the bar shows at rest";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view->setProperty("contentY", c.from);
    h.settle();
    wait_for_glide(h);
    ASSERT_FALSE(bar->property("active").toBool());
    send_wheel(h, view, QPoint(0, c.angle));
    // Moved before the window's next frame, and no further once any animation had its time.
    EXPECT_DOUBLE_EQ(view->property("contentY").toDouble(), c.to);
    // The scroll bar shows while the rows move, and only then.
    EXPECT_EQ(bar->property("active").toBool(), c.to != c.from);
    wait_for_glide(h);
    EXPECT_DOUBLE_EQ(view->property("contentY").toDouble(), c.to);
    EXPECT_FALSE(bar->property("active").toBool());
    EXPECT_TRUE(bar_shows(bar)) << "and still shows once the rows rest";
  }

  // A touchpad's turn is left to the list view and its own way of moving.
  view->setProperty("contentY", 0);
  h.settle();
  send_wheel(h, view, QPoint(0, -120), QPoint(0, -30));
  EXPECT_DOUBLE_EQ(view->property("contentY").toDouble(), 0);
  wait_for_glide(h);
  EXPECT_GT(view->property("contentY").toDouble(), 0);

  // A list shorter than its view does not move.
  show_rows(h, 3);
  send_wheel(h, list(h), QPoint(0, -120));
  wait_for_glide(h);
  EXPECT_DOUBLE_EQ(list(h)->property("contentY").toDouble(), 0);
}

// The bar shows whenever more rows than fit are listed, before anyone scrolls, and never while they
// fit; the rows end where it begins.
TEST(ContentPage, TheVerticalBarShowsWhileTheRowsOverflow) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  QQuickItem* bar = h.item("contentListVerticalBar");
  for (const int count : {220, 500, 3, 0, 220}) {
    SCOPED_TRACE(count);
    show_rows(h, count);
    const bool overflow = count * 74 > list(h)->height();
    EXPECT_EQ(bar_shows(bar), overflow);
    if (!overflow) continue;
    const std::vector<QQuickItem*> rows = row_items(h);
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.front()->mapToScene({rows.front()->width(), 0}).x(), bar->mapToScene({0, 0}).x())
        << "the bar covers the ends of the rows";
    EXPECT_NE(h.item("contentListHorizontalBar")->property("policy").toInt(), 2) << "nothing to scroll sideways";
  }
  h.save_screenshot("content-bar-at-rest");
}

TEST(ContentPage, RowsScrollSidewaysWhenTheTableIsNarrowerThanTheirLayout) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  show_rows(h, 100000);
  h.window().setMinimumWidth(0);
  const struct {
    int window_width;
    bool panel;
    double table_width;
    bool sideways;
  } cases[] = {{1260, false, 1036, false},
               {1260, true, 692, false},
               {kNarrowWindow, false, 676, false},
               {kNarrowWindow, true, 332, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.window_width) + (c.panel ? " with the panel" : " without the panel"));
    h.resize(c.window_width, 790);
    h.win().set_target_item_id(c.panel ? QStringLiteral("world:/saves/w1") : QString());
    h.settle();
    QQuickItem* view = list(h);
    ASSERT_EQ(view->width(), c.table_width);
    QQuickItem* first = row_item(h, 0);
    ASSERT_NE(first, nullptr);
    // The row's narrowest layout: 369 px of paddings and fixed cells and the title down to its ellipsis.
    const QFont title_font = find_item(first, "rowTitle")->property("font").value<QFont>();
    const double minimum = 369 + QFontMetricsF(title_font).horizontalAdvance(QStringLiteral("…"));
    ASSERT_DOUBLE_EQ(first->property("minimumWidth").toDouble(), minimum);
    ASSERT_GT(minimum, 332);
    ASSERT_LT(minimum, 676);

    // The rows end where the vertical bar, which shows for this many rows, begins.
    const double bar = h.item("contentListVerticalBar")->width();
    ASSERT_GT(bar, 0);
    const double content_width = view->property("contentWidth").toDouble();
    EXPECT_DOUBLE_EQ(content_width, (c.sideways ? minimum : c.table_width - bar) + bar);
    EXPECT_EQ(horizontal_bar_shown(h), c.sideways);
    for (QQuickItem* row : row_items(h)) EXPECT_DOUBLE_EQ(row->width(), content_width - bar);
    // Every cell keeps its place inside the row: the time cell ends at the row's right padding.
    QQuickItem* time = find_item(first, "rowTime");
    EXPECT_DOUBLE_EQ(time->mapToItem(first, QPointF(time->width(), 0)).x(), first->width() - 10);
    EXPECT_GE(find_item(first, "rowTitle")->width(), minimum - 369 - 0.01);
    EXPECT_LE(static_cast<int>(row_items(h).size()), static_cast<int>(view->height() / 74) + 2);

    // The wheel turned sideways moves the rows under the fixed header as far as the content reaches.
    QQuickItem* header = h.item("sortByTime");
    const double header_x = WindowHarness::scene_rect(header).x();
    const double row_x = WindowHarness::scene_rect(first).x();
    wheel_sideways(h, view, -1200);
    const double moved = view->property("contentX").toDouble();
    EXPECT_DOUBLE_EQ(moved, c.sideways ? minimum + bar - c.table_width : 0);
    EXPECT_DOUBLE_EQ(WindowHarness::scene_rect(first).x(), row_x - moved);
    EXPECT_DOUBLE_EQ(WindowHarness::scene_rect(header).x(), header_x);
    wheel_sideways(h, view, 1200);
    EXPECT_DOUBLE_EQ(view->property("contentX").toDouble(), 0);
  }

  // The table widens again while scrolled sideways: the rows come back to the left edge and the bar goes.
  wheel_sideways(h, list(h), -1200);
  ASSERT_GT(list(h)->property("contentX").toDouble(), 0);
  h.win().set_target_item_id(QString());
  h.settle();
  EXPECT_DOUBLE_EQ(list(h)->property("contentX").toDouble(), 0);
  EXPECT_FALSE(horizontal_bar_shown(h));
}

TEST(ContentPage, AnEmptyNarrowListHasNothingToScrollSideways) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  show_narrow_with_panel(h, 3);
  ASSERT_TRUE(horizontal_bar_shown(h));
  show_rows(h, 0);
  QQuickItem* view = list(h);
  EXPECT_DOUBLE_EQ(view->property("contentWidth").toDouble(), view->width());
  EXPECT_DOUBLE_EQ(view->property("contentX").toDouble(), 0);
  EXPECT_FALSE(horizontal_bar_shown(h));
  show_rows(h, 3);
  EXPECT_TRUE(horizontal_bar_shown(h));
}

TEST(ContentPage, HeaderButtonsWriteTheSortOrder) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  const struct {
    const char* button;
    int from;
    int to;
  } cases[] = {{"sortByName", 4, 0}, {"sortBySize", 0, 1}, {"sortBySize", 1, 2}, {"sortBySize", 2, 1},
               {"sortBySize", 6, 1}, {"sortByTime", 3, 4}, {"sortByTime", 4, 3}, {"sortByTime", 2, 3}};
  for (const auto& c : cases) {
    h.win().set_sort_index(c.from);
    h.click(h.item(c.button));
    EXPECT_EQ(h.win().sort_index(), c.to) << c.button << " from " << c.from;
  }
}

TEST(ContentPage, TheDetailPanelBindsItsControlsToTheWindow) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  show_rows(h, 3);
  std::vector<std::string> calls;
  h.win().on_save_annotations([&] {
    calls.push_back("save " + std::string(h.win().detail_favorite() ? "fav " : "") +
                    h.win().detail_tags_text().toStdString());
  });
  h.win().on_open_operation_dialog([&](int action, bool only) {
    calls.push_back("dialog " + std::to_string(action) + (only ? " only" : " checked"));
  });
  h.win().set_target_item_id(QStringLiteral("world:/saves/w1"));
  h.win().set_detail_tags_text(QStringLiteral("a, b"));
  h.settle();

  h.click(h.item("favorite_check"));
  h.click(h.item("backup_button"));
  h.click(h.item("recycle_button"));
  EXPECT_EQ(calls, (std::vector<std::string>{"save fav a, b", "dialog 3 only", "dialog 4 only"}));

  h.win().set_busy(true);
  h.win().set_can_open_launcher(true);
  h.win().set_can_run_linked_script(true);
  h.settle();
  EXPECT_FALSE(h.item("backup_button")->isEnabled());
  EXPECT_FALSE(h.item("recycle_button")->isEnabled());
  EXPECT_FALSE(h.item("run_script_button")->isEnabled());
  EXPECT_TRUE(h.item("open_launcher_button")->isEnabled());
  EXPECT_FALSE(h.item("copy_target_button")->isEnabled());
  h.win().set_binding_target_text(QStringLiteral("1.20.1"));
  h.settle();
  EXPECT_TRUE(h.item("copy_target_button")->isEnabled());
  EXPECT_TRUE(h.item("DetailBadge")->isVisible());
}

TEST(ContentPage, TheBatchBarCountsTicksAndPreviewsTheChosenOperation) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  std::vector<std::pair<int, bool>> dialogs;
  h.win().on_open_operation_dialog([&](int action, bool only) { dialogs.emplace_back(action, only); });
  QQuickItem* preview = h.item("previewOperationButton");
  EXPECT_EQ(h.item("checkedCount")->property("text").toString(), QStringLiteral("已勾选 0 项"));
  EXPECT_FALSE(preview->isEnabled());
  h.win().set_checked_count(2);
  h.win().set_batch_action(ui::OperationAction::Backup);
  h.settle();
  EXPECT_TRUE(preview->isEnabled());
  h.click(preview);
  EXPECT_EQ(dialogs, (std::vector<std::pair<int, bool>>{{3, false}}));
  h.win().set_busy(true);
  h.settle();
  EXPECT_FALSE(preview->isEnabled());
  EXPECT_FALSE(h.item("checkAllButton")->isEnabled());
  EXPECT_TRUE(h.item("clearChecksButton")->isEnabled());
}

TEST(ContentPage, ListKeysAfterARowClickReachTheWindowWithTheirCodes) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  show_rows(h, 5);
  std::vector<int> codes;
  h.win().on_item_key_action([&](int code) { codes.push_back(code); });
  if (QQuickItem* search = h.item("searchField")) search->forceActiveFocus();
  h.click(row_item(h, 1), {200, 37});
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{Qt::Key_Return, Qt::NoModifier},
              {Qt::Key_C, Qt::ControlModifier},
              {Qt::Key_F2, Qt::NoModifier},
              {Qt::Key_B, Qt::ControlModifier},
              {Qt::Key_Delete, Qt::NoModifier},
              {Qt::Key_A, Qt::ControlModifier},
              {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier},
              {Qt::Key_Up, Qt::NoModifier},
              {Qt::Key_Down, Qt::NoModifier}};
  for (const auto& k : keys) h.key(k.key, k.modifiers);
  EXPECT_EQ(codes, (std::vector<int>{0, 1, 2, 5, 6, 10, 11, 12, 13}));
}

// The shell's answers to choosing an item, as far as the list sees them: the item becomes the target
// and its row the selected row; Up and Down move the target by one row.
void choose_as_the_shell_does(WindowHarness& h, int rows) {
  const auto target = [&h](int row) {
    h.win().set_target_item_id(QStringLiteral("world:/saves/w%1").arg(row));
    h.win().set_selected_row(row);
  };
  h.win().on_select_item([&h](const QString& id) { h.win().set_selected_row(id.mid(id.lastIndexOf('w') + 1).toInt()); });
  h.win().on_item_key_action([&h, target, rows](int code) {
    const int at = h.win().selected_row();
    if (code == 13) target(at < 0 ? 0 : std::min(at + 1, rows - 1));
    if (code == 12) target(at < 0 ? 0 : std::max(at - 1, 0));
  });
}

bool fully_in_view(WindowHarness& h, int index) {
  QQuickItem* row = row_item(h, index);
  if (row == nullptr || !row->isVisible()) return false;
  const QRectF shown = WindowHarness::scene_rect(list(h));
  const QRectF at = WindowHarness::scene_rect(row);
  return at.top() >= shown.top() - 0.5 && at.bottom() <= shown.bottom() + 0.5;
}

// The list is one stop of the Tab order with a focus mark: Tab never lands on a row's check box, and
// from the list the keys choose the item (it becomes the target, its row selected and in view) and
// Space ticks the chosen row's box.
TEST(ContentPage, TheListIsOneTabStopWhoseKeysChooseTheItem) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  const int count = 60;
  show_rows(h, count);
  choose_as_the_shell_does(h, count);
  std::vector<QString> ticked;
  h.win().on_toggle_checked([&](const QString& id) { ticked.push_back(id); });
  QQuickItem* view = list(h);
  QQuickItem* frame = h.item("contentListFocusFrame");
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->isVisible());

  // Round the whole Tab order from the search field.
  h.item("searchField")->forceActiveFocus(Qt::TabFocusReason);
  int list_stops = 0;
  for (int i = 0; i < 60; ++i) {
    h.key(Qt::Key_Tab);
    QQuickItem* focused = h.window().activeFocusItem();
    ASSERT_NE(focused, nullptr);
    EXPECT_NE(focused->objectName(), QStringLiteral("rowCheck")) << "Tab reached a row's check box";
    for (QQuickItem* up = focused; up != nullptr; up = up->parentItem()) {
      if (up == view) {
        ++list_stops;
        EXPECT_EQ(focused, view) << "the list itself takes the focus, not one of its rows";
        break;
      }
    }
    if (focused == h.item("searchField")) break;
  }
  EXPECT_EQ(list_stops, 1) << "the list is one stop of the Tab order";
  while (!view->hasActiveFocus()) h.key(Qt::Key_Tab);
  EXPECT_TRUE(frame->isVisible()) << "the list shows that it has the keys";

  const auto target_row = [&] {
    const QString id = h.win().target_item_id();
    return id.isEmpty() ? -1 : id.mid(id.lastIndexOf('w') + 1).toInt();
  };
  const int page = static_cast<int>(view->height() / 74);
  const struct {
    Qt::Key key;
    int row;
  } steps[] = {
      {Qt::Key_Down, 0},   {Qt::Key_Down, 1},        {Qt::Key_End, count - 1},     {Qt::Key_Up, count - 2},
      {Qt::Key_Home, 0},   {Qt::Key_PageDown, page}, {Qt::Key_PageDown, 2 * page}, {Qt::Key_PageUp, page},
      {Qt::Key_PageUp, 0}, {Qt::Key_PageUp, 0},      {Qt::Key_End, count - 1},     {Qt::Key_PageDown, count - 1}};
  for (const auto& step : steps) {
    SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
    h.key(step.key);
    EXPECT_EQ(target_row(), step.row);
    EXPECT_EQ(h.win().selected_row(), step.row);
    EXPECT_TRUE(fully_in_view(h, step.row)) << "the chosen row is scrolled into view";
    EXPECT_TRUE(view->hasActiveFocus());
  }
  h.save_screenshot("content-keys-focus");
  h.key(Qt::Key_Space);
  EXPECT_EQ(ticked, std::vector<QString>{QStringLiteral("world:/saves/w%1").arg(count - 1)});

  // A click picks the row and leaves the keys with the list.
  h.click(row_item(h, count - 2), {200, 37});
  EXPECT_TRUE(view->hasActiveFocus());
  h.key(Qt::Key_Up);
  EXPECT_EQ(target_row(), count - 3);
}

// After a new order the menu keys open the menu of the selected item at its new row, and the order
// alone does not move the list.
TEST(ContentPage, TheMenuKeysOpenTheSelectedItemsMenuWhereANewOrderPutIt) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  const int count = 200;
  show_rows(h, count);
  std::vector<std::pair<QString, int>> actions;
  h.win().on_row_action([&](const QString& id, int action) { actions.emplace_back(id, action); });
  const QString w5 = QStringLiteral("world:/saves/w5");
  h.win().set_target_item_id(w5);
  h.win().set_selected_row(5);
  h.settle();
  QQuickItem* view = list(h);
  const double top = view->property("contentY").toDouble();

  for (const auto& [key, modifiers] :
       {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
    SCOPED_TRACE(key);
    // The shell's answer to a new order: the rows reversed in place and the item's new row.
    auto* model = qobject_cast<ContentRowsModel*>(h.win().item_rows());
    const bool reversed = h.win().selected_row() == 5;
    for (int i = 0; i < count; ++i) model->set_row(i, row_data(reversed ? count - 1 - i : i));
    h.win().set_selected_row(reversed ? count - 1 - 5 : 5);
    h.settle();
    EXPECT_DOUBLE_EQ(view->property("contentY").toDouble(), top) << "the new order leaves the list where it was";

    view->forceActiveFocus();
    h.key(key, modifiers);
    QObject* menu = row_menu(h);
    ASSERT_TRUE(menu->property("visible").toBool());
    EXPECT_EQ(menu->property("itemId").toString(), w5);
    EXPECT_TRUE(fully_in_view(h, h.win().selected_row()));
    actions.clear();
    choose(menu, 6);
    EXPECT_EQ(actions, (std::vector<std::pair<QString, int>>{{w5, 6}}));
    h.settle();
    view->setProperty("contentY", top);
    h.settle();
  }
}

TEST(ContentPage, TheFilterBarKeepsItsValuesInTheWindowAcrossPages) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.win().set_source_filter_options({QStringLiteral("全部来源 / 根目录"), QStringLiteral("/mc")});
  h.settle();
  h.click(h.item("tagFilter"));
  h.type(QStringLiteral("red"));
  EXPECT_EQ(h.win().tag_filter_text(), QStringLiteral("red"));
  h.click(h.item("favoritesOnly"));
  EXPECT_TRUE(h.win().favorites_only());
  h.win().set_source_filter_index(1);
  h.win().set_current_page(ui::Page::Storage);
  h.settle();
  EXPECT_FALSE(h.region_exists("FilterBar"));
  h.win().set_current_page(ui::Page::Worlds);
  h.settle();
  EXPECT_EQ(h.item("tagFilter")->property("text").toString(), QStringLiteral("red"));
  EXPECT_TRUE(h.item("favoritesOnly")->property("checked").toBool());
  EXPECT_EQ(h.item("sourceFilter")->property("currentIndex").toInt(), 1);
  EXPECT_EQ(h.item("FindDuplicatesButton")->property("active").toBool(), false);
  h.win().set_current_page(ui::Page::Duplicates);
  h.settle();
  EXPECT_TRUE(h.item("FindDuplicatesButton")->property("active").toBool());
  EXPECT_EQ(h.item("listNoticeText")->property("text").toString(),
            QStringLiteral("点击检测，按大小筛选后读取文件哈希；仅报告候选，不删除文件。"));
}

TEST(ContentPage, TheOverviewStatusFollowsTheTheme) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.win().set_current_page(ui::Page::Overview);
  h.win().set_statistics_text(QStringLiteral("1 个来源\n2 个模组"));
  h.settle();
  QQuickItem* status = h.region_item("ListStatus");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->height(), 104);
  for (const bool light : {true, false}) {
    h.win().set_light_theme(light);
    h.settle();
    EXPECT_EQ(status->property("color").value<QColor>(), QColor(light ? "#FFFFFF" : "#1B2430"));
    EXPECT_EQ(h.item("statisticsText")->property("color").value<QColor>(), QColor(light ? "#16714B" : "#8FEFBF"));
  }
}

// Beside the panel the statistics have the table's width only; at the smallest window their lines
// still stay inside the box, however large the counts.
TEST(ContentPage, TheOverviewStatisticsStayInTheirBoxBesideThePanel) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  show_rows(h, 3);
  h.resize(1020, 620);
  h.win().set_current_page(ui::Page::Overview);
  h.win().set_statistics_text(
      QStringLiteral("12 sources / 345 versions / 67 game directories / 8901 worlds\n"
                     "2345 resource packs / 6789 mods / 123 shader packs / 4567 data packs"));
  h.win().set_world_size_text(QStringLiteral(
      "Indexed world size: >= 123.4 GiB. Includes cached sizes and lower bounds. World and game-directory sizes "
      "overlap and cannot be added."));
  h.win().set_target_item_id(QStringLiteral("world:/saves/w1"));
  h.settle();
  h.save_screenshot("overview-statistics-beside-panel");
  const QRectF box = WindowHarness::scene_rect(h.item("ListStatus"));
  EXPECT_EQ(box.height(), 104);
  EXPECT_EQ(box.top(), WindowHarness::scene_rect(h.item("DetailPanel")).top());
  EXPECT_EQ(box.width(), WindowHarness::scene_rect(h.item("ContentTable")).width());
  for (const char* name : {"statisticsText", "worldSizeText"}) {
    const QRectF text = WindowHarness::scene_rect(h.item(name));
    EXPECT_TRUE(text.left() >= box.left() + 14 && text.right() <= box.right() - 14 && text.top() >= box.top() + 14 &&
                text.bottom() <= box.bottom() - 14)
        << name << " leaves the box";
  }
}

// Worlds as the index lists them, every fifth one offline.
app::event::ItemList worlds_list(int count) {
  app::event::ItemList list;
  records::ListedItems::Builder items;
  for (int i = 0; i < count; ++i) {
    records::Item item;
    item.kind = records::ItemKind::World;
    item.folder = "w" + std::to_string(i);
    item.root = "/home/player/.minecraft";
    item.path = "/home/player/.minecraft/saves/" + item.folder;
    item.id = "world:" + item.path.string();
    item.name = "World " + std::to_string(i);
    item.ownership = "共享目录 / 根目录文件";
    item.size = 13107200;
    item.size_complete = true;
    item.modified_ms = 1709802300000;
    item.available = i % 5 != 3;
    items.add(item);
  }
  list.items = std::move(items).finish();
  list.stats = {14, 3, 2, 13107200, 5, 40, 2, 0};
  return list;
}

// The page in the program's language: the sources and the language arrive through the shell, and
// rows, statistics and details are built by it from an item list.
void show_worlds_through_shell(WindowHarness& h, ShellTexts& shell, bool english, int count) {
  shell.state().settings.sources = {{"/home/player/.minecraft", records::SourceKind::Root, {}}};
  shell.switch_language(english);
  shell.apply_item_list(worlds_list(count));
  h.settle();
}

// A count of one reads in the singular in English, on the overview's statistics and the batch bar; Chinese
// reads as it always did.
TEST(ContentPage, CountsOfOneReadInTheSingularInEnglishAndUnchangedInChinese) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  ShellTexts shell(h.win());
  h.win().set_current_page(ui::Page::Overview);
  const struct {
    bool english;
    int checked;
    const char* statistics;
    const char* count;
  } cases[] = {
      {true, 1,
       "1 source / 1 version / 1 game directory / 1 world\n1 resource pack / 1 mod / 1 shader pack / 1 data pack",
       "Selected 1 item"},
      {true, 3,
       "1 source / 2 versions / 0 game directories / 3 worlds\n11 resource packs / 21 mods / 0 shader packs / 2 data "
       "packs",
       "Selected 3 items"},
      {false, 1, "1 个来源 / 1 个版本 / 1 个游戏目录 / 1 张存档\n1 个资源包 / 1 个模组 / 1 个光影包 / 1 个数据包",
       "已勾选 1 项"},
      {false, 3, "1 个来源 / 2 个版本 / 0 个游戏目录 / 3 张存档\n11 个资源包 / 21 个模组 / 0 个光影包 / 2 个数据包",
       "已勾选 3 项"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.english ? "English, " : "Chinese, ") + std::to_string(c.checked) + " ticked");
    app::event::ItemList list = worlds_list(3);
    list.stats = c.checked == 1 ? app::IndexStats{1, 1, 1, 0, 1, 1, 1, 1} : app::IndexStats{3, 2, 0, 0, 11, 21, 0, 2};
    shell.state().settings.sources = {{"/home/player/.minecraft", records::SourceKind::Root, {}}};
    shell.switch_language(c.english);
    shell.apply_item_list(std::move(list));
    h.win().set_checked_count(c.checked);
    h.settle();
    EXPECT_EQ(h.item("statisticsText")->property("text").toString().toStdString(), c.statistics);
    EXPECT_EQ(h.item("checkedCount")->property("text").toString().toStdString(), c.count);
  }
}

// A picked item keeps its details across the next list.
void pick_world_1(WindowHarness& h, ShellTexts& shell) {
  h.win().set_target_item_id(QStringLiteral("world:/home/player/.minecraft/saves/w1"));
  shell.apply_item_list(worlds_list(40));
  h.settle();
}

// Runs `shoot` in each theme and language on a fresh window that shows 40 worlds, with the suffix of
// that look's screenshot names.
template <class Shoot>
void in_every_look(Shoot shoot) {
  for (const bool light : {false, true}) {
    for (const bool english : {false, true}) {
      WindowHarness h;
      ASSERT_TRUE(h.loaded());
      ShellTexts shell(h.win());
      h.win().set_light_theme(light);
      show_worlds_through_shell(h, shell, english, 40);
      shoot(h, shell, std::string(light ? "-light" : "-dark") + (english ? "-en" : "-zh"));
    }
  }
}

TEST(ContentPage, Screenshots) {
  in_every_look([](WindowHarness& h, ShellTexts& shell, const std::string& suffix) {
    h.save_screenshot("content-rows" + suffix);
    pick_world_1(h, shell);
    h.save_screenshot("content-detail" + suffix);
    h.win().set_target_item_id(QString());
    shell.apply_item_list(worlds_list(0));
    h.settle();
    h.save_screenshot("content-empty" + suffix);
  });
}

TEST(ContentPage, NarrowScreenshots) {
  in_every_look([](WindowHarness& h, ShellTexts& shell, const std::string& suffix) {
    h.window().setMinimumWidth(0);
    h.resize(kNarrowWindow, 790);
    pick_world_1(h, shell);
    // Halfway along: the bar, the title cut at the left and the size and time cells all show.
    QQuickItem* view = list(h);
    view->setProperty("contentX", (view->property("contentWidth").toDouble() - view->width()) / 2);
    h.settle();
    h.save_screenshot("content-narrow" + suffix);
  });
}

}  // namespace
}  // namespace larkspan::testing
