// A new user's first minutes, with the real controller and the real window: the program starts on an
// empty data folder, a game folder (a copy of sample worlds, packs and mods, and two hundred more
// worlds) is added through the settings page, the worlds, packs and mods pages show every row's
// picture, a click on a row at the bottom of the list keeps the row on screen and the panel whole,
// keys typed in text fields stay there, and a favourite or a tag does not move the list. Each step
// leaves a screenshot journey-*.png.
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "chooser_answers.hpp"
#include "running_shell.hpp"

#include "support/temp_dir.hpp"
#include "support/testdata.hpp"
#include "ui/support/detail_panel_fit.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWorlds = 220;
const QColor kWorldPicture(214, 48, 49);
const QColor kPackPicture(38, 99, 222);

QRectF scene_rect(const QQuickItem* item) {
  return item == nullptr ? QRectF() : item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

void write_picture(const fs::path& file, const QColor& colour) {
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG")) << file;
}

std::string world_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "world_%03d", i);
  return name;
}

// Every even world has a picture, and the folder pack "test_folder".
QColor expected_picture(const QString& path) {
  if (path.endsWith(QStringLiteral("/test_folder"))) return kPackPicture;
  const qsizetype at = path.lastIndexOf(QStringLiteral("/world_"));
  if (at >= 0 && path.mid(at + 7).toInt() % 2 == 0) return kWorldPicture;
  return QColor();
}

class Journey {
 public:
  explicit Journey(const fs::path& index_path) : shell_(index_path) {}

  RunningShell& shell() { return shell_; }
  MainWindow& win() { return shell_.win(); }
  QQuickWindow& view() { return *shell_.view(); }
  QQuickItem* list() { return shell_.item("contentList"); }

  void settle(std::chrono::milliseconds time = 100ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < time.count()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  void shot(const char* name) {
    const QByteArray folder = qgetenv("LARKSPAN_SCREENSHOTS");
    if (folder.isEmpty()) return;
    fs::create_directories(folder.toStdString());
    const QString path = QString::fromUtf8(folder) + QStringLiteral("/journey-") + QString::fromUtf8(name) +
                         QStringLiteral(".png");
    EXPECT_TRUE(view().grabWindow().save(path)) << path.toStdString();
  }

  void click(QQuickItem* item, QPointF local) {
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(&view(), Qt::LeftButton, Qt::NoModifier, item->mapToScene(local).toPoint());
    settle();
  }
  void click(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    click(item, QPointF(item->width() / 2, item->height() / 2));
  }

  QQuickItem* panel() {
    QQuickItem* host = shell_.item("DetailPanel");
    return host == nullptr ? nullptr : host->property("item").value<QQuickItem*>();
  }

  // Turns the wheel over the detail panel until `control` lies wholly in the part of the panel a user
  // sees; false when it never does.
  bool scroll_into_view(QQuickItem* control) {
    for (int step = 0; step < 60 && control != nullptr && panel() != nullptr; ++step) {
      QRectF seen = scene_rect(panel());
      seen.setBottom(std::min(seen.bottom(), scene_rect(shell_.item("statusBar")).top()));
      const QRectF rect = scene_rect(control);
      if (rect.top() >= seen.top() - 0.5 && rect.bottom() <= seen.bottom() + 0.5) return true;
      const QPointF at = seen.center();
      const int angle = rect.top() < seen.top() ? 120 : -120;
      QWheelEvent event(at, view().mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(&view(), &event);
      settle(30ms);
    }
    return false;
  }

  // Clicks a control of the detail panel after scrolling it into view.
  void click_in_panel(const char* name) {
    QQuickItem* control = shell_.item(name);
    ASSERT_TRUE(scroll_into_view(control)) << name;
    click(control);
  }

  void type(const QString& text) {
    for (const QChar c : text) QTest::keyClick(&view(), c.toLatin1());
    settle();
  }

  // The rows wholly inside the list's viewport, top to bottom.
  std::vector<QQuickItem*> visible_rows() {
    std::vector<QQuickItem*> rows;
    const QRectF viewport = scene_rect(list());
    auto* content = list()->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* child : content->childItems()) {
      if (!child->property("itemId").isValid() || !child->isVisible()) continue;
      const QRectF rect = scene_rect(child);
      if (rect.top() >= viewport.top() - 0.5 && rect.bottom() <= viewport.bottom() + 0.5) rows.push_back(child);
    }
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    return rows;
  }

  QQuickItem* visible_row(const QString& id) {
    for (QQuickItem* row : visible_rows()) {
      if (row->property("itemId").toString() == id) return row;
    }
    return nullptr;
  }

  // The rows whose rendered icon box does not show what their item has: its picture, or the
  // placeholder when it has none. Empty when every visible row is right.
  QStringList wrong_pictures() {
    const QImage image = view().grabWindow();
    QStringList wrong;
    for (QQuickItem* row : visible_rows()) {
      const QString path = row->property("path").toString();
      const QColor expected = expected_picture(path);
      const QRect box = scene_rect(find_named(row, QStringLiteral("rowIconBox"))).toAlignedRect().adjusted(6, 6, -6, -6);
      int matching = 0;
      for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
          const QColor c = image.pixelColor(x, y);
          if (expected.isValid() ? std::abs(c.red() - expected.red()) + std::abs(c.green() - expected.green()) +
                                           std::abs(c.blue() - expected.blue()) <
                                       30
                                 : (c == kWorldPicture || c == kPackPicture)) {
            ++matching;
          }
        }
      }
      const bool right = expected.isValid() ? matching * 2 > box.width() * box.height() : matching == 0;
      if (!right) wrong << path;
    }
    return wrong;
  }

  // Opens a content page and waits until the rows in view are the page's own: each path holds
  // `folder` (the list of the page before stays until the new one arrives).
  void open_page(int page, const QString& folder) {
    win().set_current_page(page);
    win().page_selected(page);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          if (list() == nullptr) return false;
          const std::vector<QQuickItem*> rows = visible_rows();
          return !rows.empty() && std::all_of(rows.begin(), rows.end(), [&](QQuickItem* row) {
            return row->property("path").toString().contains(folder);
          });
        },
        20000))
        << "page " << page << " never listed its own rows";
  }

  // Scrolls the list to its end and clicks the lowest row wholly in view; its id.
  QString click_lowest_row() {
    QMetaObject::invokeMethod(list(), "positionViewAtEnd");
    settle();
    const std::vector<QQuickItem*> rows = visible_rows();
    EXPECT_FALSE(rows.empty());
    if (rows.empty()) return QString();
    QQuickItem* row = rows.back();
    const QString id = row->property("itemId").toString();
    click(row, QPointF(row->width() / 2, row->height() / 2));
    return id;
  }

  // The selected row is still on screen and selected, after the re-query the click or change caused.
  void expect_row_kept(const QString& id, double content_y) {
    settle(2000ms);
    EXPECT_EQ(win().target_item_id(), id);
    EXPECT_NEAR(list()->property("contentY").toDouble(), content_y, 0.5) << "the list moved";
    QQuickItem* row = visible_row(id);
    EXPECT_NE(row, nullptr) << "the selected row left the screen";
    if (row != nullptr) EXPECT_TRUE(row->property("selected").toBool());
  }

  void expect_panel_whole() {
    const QRectF panel = scene_rect(this->panel());
    const QRectF status = scene_rect(shell_.item("statusBar"));
    EXPECT_FALSE(panel.isEmpty());
    EXPECT_LE(panel.bottom(), status.top() + 0.5) << "the panel runs under the status bar";
    EXPECT_LE(panel.right(), view().width() + 0.5);
  }

 private:
  RunningShell shell_;
};

// Keys a user presses in a text field after typing: none of them may act on the list.
void press_field_keys(Journey& j) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Up, Qt::Key_Down, Qt::Key_End, Qt::Key_Delete}) {
    QTest::keyClick(&j.view(), key);
    j.settle(50ms);
  }
  j.settle(1500ms);
}

TEST(Journey, ANewUserAddsAGameFolderAndUsesTheContentPages) {
  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata/ResourcePackParse", packs);
  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata/WorldSaveParse/minecraft_save_3/world_3/level.dat",
                            empty_level);
  LARKSPAN_REQUIRE_TESTDATA("Querz-NBT/src/test/resources/net/querz/nbt/level.dat", real_level);
  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata/MojangVersionFormat", jars);

  testing::TempDir home;
  const fs::path game = home.path() / "minecraft";
  for (int i = 0; i < kWorlds; ++i) {
    const fs::path world = game / "saves" / world_name(i);
    fs::create_directories(world);
    fs::copy_file(empty_level, world / "level.dat");
    if (i % 2 == 0) write_picture(world / "icon.png", kWorldPicture);
  }
  fs::create_directories(game / "saves" / "forceblend");
  fs::copy_file(real_level, game / "saves" / "forceblend" / "level.dat");
  fs::create_directories(game / "resourcepacks");
  fs::copy(packs, game / "resourcepacks", fs::copy_options::recursive);
  write_picture(game / "resourcepacks" / "test_folder" / "pack.png", kPackPicture);
  fs::create_directories(game / "mods");
  fs::copy(packs / "supercoolmod.jar", game / "mods" / "supercoolmod.jar");
  for (const fs::directory_entry& entry : fs::directory_iterator(jars)) {
    if (entry.path().extension() == ".jar") fs::copy(entry.path(), game / "mods" / entry.path().filename());
  }

  testing::TempDir data;
  Journey j(data.path() / "index.db");
  ASSERT_TRUE(j.shell().ok());
  j.view().resize(1260, 790);
  ASSERT_TRUE(j.shell().idle_with_status(QStringLiteral("扫描完成："))) << j.win().status_text().toStdString();
  j.shot("01-empty");

  // The settings page: add the game folder as a Minecraft root.
  j.win().set_current_page(Page::Settings);
  j.win().page_selected(Page::Settings);
  ASSERT_TRUE(QTest::qWaitFor([&] { return j.shell().item("addRootButton") != nullptr; }, 5000));
  j.settle(300ms);
  {
    FolderChooserAnswer answer(game);
    j.click(j.shell().item("addRootButton"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return j.win().source_rows() != nullptr && j.win().source_rows()->rowCount() == 1; }, 20000))
        << j.win().status_text().toStdString();
  }
  // The folder is scanned and then analysed: done when every world is listed and nothing runs.
  j.open_page(Page::Worlds, QStringLiteral("/saves/"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !j.win().busy() && j.list()->property("count").toInt() == kWorlds + 1; }, 180000))
      << j.win().status_text().toStdString() << " " << j.list()->property("count").toInt();
  j.shot("02-folder-added");

  // Every visible row shows its picture without any action.
  const struct {
    int page;
    QString folder;
    const char* shot;
  } pages[] = {{Page::Worlds, QStringLiteral("/saves/"), "03-worlds"},
               {Page::ResourcePacks, QStringLiteral("/resourcepacks/"), "04-packs"},
               {Page::Mods, QStringLiteral("/mods/"), "05-mods"}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.shot);
    j.open_page(p.page, p.folder);
    QStringList wrong;
    QTest::qWaitFor([&] { return (wrong = j.wrong_pictures()).isEmpty(); }, 10000);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();
    j.shot(p.shot);
  }

  // At the bottom of the worlds: a click keeps the row where it is, also after the re-query, at the
  // default and at the smallest window size.
  j.open_page(Page::Worlds, QStringLiteral("/saves/"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return j.list()->property("count").toInt() == kWorlds + 1; }, 20000));
  const struct {
    int width;
    int height;
    const char* shot;
  } sizes[] = {{1020, 620, "06-row-clicked-1020x620"}, {1260, 790, "07-row-clicked-1260x790"}};
  QString id;
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.shot);
    j.view().resize(size.width, size.height);
    j.settle(500ms);
    id = j.click_lowest_row();
    ASSERT_FALSE(id.isEmpty());
    const double bottom_y = j.list()->property("contentY").toDouble();
    ASSERT_GT(bottom_y, 10000) << "scrolled to the end";
    j.expect_row_kept(id, bottom_y);
    j.expect_panel_whole();
    j.shot(size.shot);
  }

  // Keys in the text fields: typed text stays, the list and the selection stay, nothing opens.
  const QString status = j.win().status_text();
  const struct {
    const char* field;
    QString typed;
    const char* shot;
    bool lists_item;  // false: the filter hides the selected item, which is then no longer selected
  } fields[] = {{"tags_field", QStringLiteral("red, blue"), "08-tags-field", true},
                {"searchField", id.mid(id.lastIndexOf(QLatin1Char('/')) + 1), "09-search-field", true},
                {"tagFilter", QStringLiteral("nothing-tagged"), "10-tag-filter", false}};
  for (const auto& f : fields) {
    SCOPED_TRACE(f.field);
    QQuickItem* field = j.shell().item(f.field);
    ASSERT_NE(field, nullptr);
    if (std::string(f.field) == "tags_field") {
      j.click_in_panel(f.field);
    } else {
      j.click(field);
    }
    j.type(f.typed);
    press_field_keys(j);
    EXPECT_EQ(field->property("text").toString(), f.typed);
    if (f.lists_item) EXPECT_EQ(j.win().target_item_id(), id) << "the selection moved";
    EXPECT_FALSE(j.win().operation_dialog_open()) << "Delete acted on the item";
    EXPECT_EQ(j.win().status_text(), status) << "Enter acted on the item";
    j.shot(f.shot);
    // Emptied again the way a user would.
    QTest::keySequence(&j.view(), QKeySequence::SelectAll);
    QTest::keyClick(&j.view(), Qt::Key_Backspace);
    j.settle(1500ms);
  }
  EXPECT_EQ(j.win().detail_tags_text(), QString());

  // A favourite and a tag saved from the panel leave the list where it is.
  const QString again = j.click_lowest_row();
  const double y = j.list()->property("contentY").toDouble();
  j.expect_row_kept(again, y);
  j.click_in_panel("favorite_check");
  {
    SCOPED_TRACE("favourite");
    j.expect_row_kept(again, y);
    EXPECT_TRUE(j.win().detail_favorite());
  }
  j.shot("11-favourite");
  j.click_in_panel("tags_field");
  j.type(QStringLiteral("journey"));
  j.click_in_panel("save_tags_button");
  {
    SCOPED_TRACE("tag");
    j.expect_row_kept(again, y);
  }
  j.shot("12-tagged");

  // On the worlds page and the overview, in both languages, the panel's controls come first: the facts
  // of a world take what is left (at least 50 px), and where that is short the buttons, fields and
  // rows give up height in equal shares (not below 32 px) while the texts keep theirs. Where that
  // holds them every control is in view without scrolling and shows its whole text. On the overview the
  // statistics stand above the table only: the panel starts level with them and takes their height too.
  // The smallest window is lower than every child at its least: there the panel scrolls as a whole.
  const struct {
    int width;
    int height;
    int page;
    bool english;
    bool holds;
    const char* shot;
  } fits[] = {{1260, 790, Page::Worlds, false, true, "13-panel-worlds-1260x790"},
              {1260, 790, Page::Overview, false, true, "14-panel-overview-1260x790"},
              {1020, 620, Page::Overview, false, false, "14-panel-overview-1020x620"},
              {1920, 1080, Page::Worlds, false, true, "15-panel-worlds-1920x1080"},
              {1920, 1080, Page::Overview, false, true, "16-panel-overview-1920x1080"},
              {1260, 790, Page::Worlds, true, true, "17-panel-worlds-1260x790-en"},
              {1260, 790, Page::Overview, true, true, "18-panel-overview-1260x790-en"},
              {1020, 620, Page::Overview, true, false, "18-panel-overview-1020x620-en"},
              {1920, 1080, Page::Overview, true, true, "19-panel-overview-1920x1080-en"}};
  for (const auto& fit : fits) {
    SCOPED_TRACE(fit.shot);
    if (j.win().text_global().english() != fit.english) {
      j.win().text_global().set_english(fit.english);
      j.win().appearance_changed();
      ASSERT_TRUE(QTest::qWaitFor([&] { return !j.shell().appearance_pending(); }, 10000));
    }
    j.view().resize(fit.width, fit.height);
    j.open_page(fit.page, fit.page == Page::Worlds ? QStringLiteral("/saves/") : QStringLiteral("/"));
    j.click_lowest_row();
    ASSERT_TRUE(QTest::qWaitFor([&] { return j.panel() != nullptr && !j.win().detail_text().isEmpty(); }, 10000));
    j.settle(1500ms);  // the item's details arrive after its row's
    j.shot(fit.shot);
    QQuickItem* scroller = j.shell().item("detailScroller");
    EXPECT_EQ(scroller->property("contentY").toDouble(), 0);
    if (fit.page == Page::Overview) {
      const QRectF status = scene_rect(j.shell().item("ListStatus"));
      const QRectF panel = scene_rect(j.panel());
      const QRectF table = scene_rect(j.shell().item("ContentTable"));
      EXPECT_EQ(panel.top(), status.top());
      EXPECT_EQ(status.left(), table.left());
      EXPECT_EQ(status.right(), table.right());
      EXPECT_LE(status.right() + 14, panel.left());
      EXPECT_GE(table.top(), status.bottom() + 14);
      // The statistics keep their texts inside the narrower box.
      for (const char* text : {"statisticsText", "worldSizeText"}) {
        const QRectF line = scene_rect(j.shell().item(text));
        EXPECT_TRUE(line.left() >= status.left() && line.right() <= status.right() && line.top() >= status.top() &&
                    line.bottom() <= status.bottom())
            << text << " leaves the statistics box";
      }
    }
    const double first = j.shell().item(testing::kDetailShrinking[0])->height();
    EXPECT_GE(first, 32 - 0.5);
    for (const char* name : testing::kDetailShrinking) {
      EXPECT_NEAR(j.shell().item(name)->height(), first, 1.0) << name << " did not shrink in an equal share";
    }
    for (const char* text : testing::kDetailTexts) {
      QQuickItem* line = j.shell().item(text);
      EXPECT_NEAR(line->height(), line->implicitHeight(), 0.5) << text << " lost height";
    }
    {
      // The panel's height against the least its children take with their padding.
      const auto* content = scroller->property("contentItem").value<QQuickItem*>();
      ASSERT_TRUE(content != nullptr && !content->childItems().isEmpty());
      std::printf("%s: panel %.1f px, needs %.1f px\n", fit.shot, scroller->height(),
                  content->childItems().first()->property("leastHeight").toDouble() + 28);
    }
    if (!fit.holds) {
      // Lower than every child at its least: the facts keep 50 px, the rest their least, and the panel
      // scrolls as a whole.
      EXPECT_EQ(j.shell().item("details_view")->height(), 50);
      EXPECT_NEAR(first, 32, 1.0);
      EXPECT_GT(scroller->property("contentHeight").toDouble(), scroller->height());
      continue;
    }
    const testing::FindItem find = [&](const char* name) { return j.shell().item(name); };
    testing::expect_detail_controls_in_view(find, j.panel());
    // Every child ends inside the panel: no bar for the padding below them.
    EXPECT_FALSE(j.shell().item("detailScrollBar")->isVisible());
    for (const char* control : testing::kDetailControls) {
      // A button shows its whole text.
      QQuickItem* item = j.shell().item(control);
      if (!item->inherits("QQuickAbstractButton")) continue;
      auto* content = item->property("contentItem").value<QQuickItem*>();
      ASSERT_NE(content, nullptr);
      EXPECT_LE(content->implicitWidth(), item->property("availableWidth").toDouble() + 0.5)
          << control << " cuts its text " << item->property("text").toString().toStdString();
    }
    EXPECT_GE(j.shell().item("details_view")->height(), 50 - 0.5);
  }
  j.win().text_global().set_english(false);
  j.win().appearance_changed();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !j.shell().appearance_pending(); }, 10000));

  // At the smallest window, Tab through the panel and the settings page: each focused control is shown
  // whole inside every scrolling area around it.
  j.view().resize(1020, 620);
  const auto tab_walk = [&](const char* shot) {
    for (int i = 0; i < 40; ++i) {
      QTest::keyClick(&j.view(), Qt::Key_Tab);
      j.settle(30ms);
      const QQuickItem* focused = j.view().activeFocusItem();
      ASSERT_NE(focused, nullptr);
      const QRectF rect = scene_rect(focused);
      for (const QQuickItem* area = focused->parentItem(); area != nullptr; area = area->parentItem()) {
        if (!area->inherits("QQuickFlickable")) continue;
        const QRectF shown = scene_rect(area);
        EXPECT_TRUE(rect.top() >= shown.top() - 0.5 && rect.bottom() <= shown.bottom() + 0.5)
            << "Tab " << i << " focused " << focused->objectName().toStdString() << " out of view";
      }
      if (i == 20) j.shot(shot);
    }
  };
  j.open_page(Page::Worlds, QStringLiteral("/saves/"));
  j.click_lowest_row();
  j.settle(500ms);
  j.shell().item("keyScope")->forceActiveFocus();
  tab_walk("20-tab-walk-worlds-1020x620");
  j.win().set_current_page(Page::Settings);
  j.win().page_selected(Page::Settings);
  ASSERT_TRUE(QTest::qWaitFor([&] { return j.shell().item("setDefaultLauncherButton") != nullptr; }, 5000));
  j.shell().item("keyScope")->forceActiveFocus();
  tab_walk("21-tab-walk-settings-1020x620");
}

}  // namespace
}  // namespace larkspan::ui::shell
