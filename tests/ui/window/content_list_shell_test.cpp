// The content list in the real window, fed by the shell's pump and handlers: every row in view shows
// its icon without any user action, a list asked for again after the program's own write keeps its
// place, its selection and an open row menu, and assistive technology reads the rows in the order
// they stand on screen.

#include <QAccessible>
#include <QElapsedTimer>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/image_loader.hpp"
#include "shell/content_handlers.hpp"
#include "shell/event_pump.hpp"
#include "shell/frame_handlers.hpp"
#include "shell/icon_cache.hpp"
#include "support/waiting_values.hpp"
#include "ui/support/accessibility_on.hpp"
#include "ui/support/window_harness.hpp"

namespace larkspan::testing {
namespace {

using namespace std::chrono_literals;
using ui::shell::Clock;

records::Item world(int i) {
  records::Item item;
  item.kind = records::ItemKind::World;
  item.name = "World " + std::to_string(i);
  item.folder = "w" + std::to_string(i);
  item.path = std::filesystem::path("/saves") / item.folder;
  item.root = "/";
  item.id = "world:" + item.path.string();
  item.ownership = "共享目录";
  item.modified_ms = 1'700'000'000'000 + i;
  return item;
}

std::vector<records::Item> worlds(int count) {
  std::vector<records::Item> items;
  for (int i = 0; i < count; ++i) items.push_back(world(i));
  return items;
}

// The real window with the shell's content handlers, its pump, and the ends of the channels the
// controller and the image loader would hold.
class ShellList : public ::testing::Test {
 protected:
  ShellList() {
    auto [commands, command_receiver] = platform::make_channel<app::Command>();
    auto [events, event_receiver] = platform::make_channel<app::Event>();
    auto [requests, request_receiver] = platform::make_channel<app::ImageRequest>(app::kImageRequestCapacity);
    commands_.emplace(std::move(command_receiver));
    events_.emplace(std::move(events));
    image_requests_.emplace(std::move(requests));
    image_receiver_.emplace(std::move(request_receiver));
    ui::MainWindow& win = h_.win();
    const ui::shell::HandlerParts parts{
        &win, &state_, commands, cancel_, [this] { return now_; }, ui::shell::make_icon_cache(image_requests_)};
    ui::shell::install_frame_handlers(win, parts);
    ui::shell::install_content_handlers(win, parts);
    pump_.emplace(ui::shell::PumpParts{&win, &state_, std::move(event_receiver), commands, [this] { return now_; },
                                       [] {}, [] { return true; }});
  }

  ui::MainWindow& win() { return h_.win(); }

  // Pump ticks until every event sent has been applied.
  void tick() {
    while (pump_->tick() > 0) {
    }
    h_.settle();
  }

  // The list as the answer to the query last sent.
  void show_list(std::vector<records::Item> items) {
    app::event::ItemList list;
    list.items = std::move(items);
    {
      auto state = state_.try_borrow();
      ASSERT_TRUE(state.has_value());
      list.generation = (*state)->query_generation;
    }
    (void)events_->send(std::move(list));
    tick();
  }

  // Answers every waiting icon request with a picture of one colour, as the image loader would;
  // returns how many there were.
  int answer_icon_requests(QColor colour) {
    int answered = 0;
    for (int round = 0; round < 20; ++round) {
      bool any = false;
      for (;;) {
        auto [status, request] = image_receiver_->try_receive();
        if (status != platform::ReceiveStatus::Value) break;
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 16 * 16; ++i) {
          rgba.insert(rgba.end(), {static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                                   static_cast<uint8_t>(colour.blue()), 255});
        }
        (void)events_->send(app::event::ImageLoaded{request->item_id, request->icon_key, app::ImageData{rgba, 16, 16}});
        any = true;
        ++answered;
      }
      tick();  // applies the answers and hands waiting requests to the loader's channel
      if (!any) break;
    }
    return answered;
  }

  std::vector<app::Command> sent() { return take_waiting(*commands_); }

  QQuickItem* list() { return h_.item("contentList"); }

  // The row delegates whose icon box is in view, top to bottom.
  std::vector<QQuickItem*> rows_in_view() {
    std::vector<QQuickItem*> rows;
    QQuickItem* view = list();
    const QRectF shown = WindowHarness::scene_rect(view);
    QQuickItem* content = view->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* child : content->childItems()) {
      if (!child->property("itemId").isValid() || !child->isVisible()) continue;
      const QRectF box = WindowHarness::scene_rect(find_item(child, QStringLiteral("rowIconBox")));
      if (shown.contains(box)) rows.push_back(child);
    }
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) {
      return WindowHarness::scene_rect(a).top() < WindowHarness::scene_rect(b).top();
    });
    return rows;
  }

  // The rows as assistive technology reads them: the list's accessible children, in the order the
  // list gives them, by name.
  std::vector<std::string> rows_as_read() {
    std::vector<std::string> names;
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list());
    for (int i = 0; i < view->childCount(); ++i) {
      QAccessibleInterface* child = view->child(i);
      if (child != nullptr && child->role() == QAccessible::ListItem) {
        names.push_back(child->text(QAccessible::Name).toStdString());
      }
    }
    return names;
  }

  // The title lines of the rows that exist, top to bottom as they stand on screen.
  std::vector<std::string> rows_as_shown() {
    std::vector<QQuickItem*> rows;
    QQuickItem* content = list()->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* child : content->childItems()) {
      if (child->property("itemId").isValid() && child->isVisible()) rows.push_back(child);
    }
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) {
      return WindowHarness::scene_rect(a).top() < WindowHarness::scene_rect(b).top();
    });
    std::vector<std::string> titles;
    for (QQuickItem* row : rows) {
      titles.push_back(find_item(row, QStringLiteral("rowTitle"))->property("text").toString().toStdString());
    }
    return titles;
  }

  // The colour drawn in the middle of a row's icon box.
  QColor icon_colour(const QImage& frame, QQuickItem* row) {
    QQuickItem* box = find_item(row, QStringLiteral("rowIconBox"));
    const QPointF centre = box->mapToScene(QPointF(box->width() / 2, box->height() / 2));
    return frame.pixelColor(centre.toPoint());
  }

  WindowHarness h_;
  ui::shell::UiStateCell state_;
  app::SharedFlag cancel_ = std::make_shared<std::atomic<bool>>(false);
  Clock::time_point now_ = Clock::time_point() + std::chrono::hours(1);
  std::optional<app::CommandReceiver> commands_;
  std::optional<app::EventSender> events_;
  std::optional<platform::Sender<app::ImageRequest>> image_requests_;
  std::optional<platform::Receiver<app::ImageRequest>> image_receiver_;
  std::optional<ui::shell::EventPump> pump_;
};

TEST_F(ShellList, EveryRowInViewShowsItsIconAfterAListArrivesAndAfterItsPictureWasEvicted) {
  ASSERT_TRUE(h_.loaded());
  show_list(worlds(300));
  const QColor red(250, 0, 0);
  EXPECT_GT(answer_icon_requests(red), 0) << "the rows in view asked for their icons";
  const auto all_red = [&](const char* when) {
    const QImage frame = h_.render();
    const std::vector<QQuickItem*> rows = rows_in_view();
    ASSERT_GT(rows.size(), 4u);
    for (QQuickItem* row : rows) {
      EXPECT_EQ(icon_colour(frame, row), red) << when << ": " << row->property("itemId").toString().toStdString();
    }
  };
  all_red("a new list");

  // Pictures of 300 rows further down evict the ones in view, which must come back by themselves.
  QQuickItem* view = list();
  const double top = view->property("contentY").toDouble();
  view->setProperty("contentY", 74 * 150);
  h_.settle();
  EXPECT_GT(answer_icon_requests(red), 0);
  view->setProperty("contentY", 74 * 290);
  h_.settle();
  (void)answer_icon_requests(red);
  {
    // The rows the user scrolled past loaded their pictures one after another: 300 in all.
    for (int i = 0; i < 300; ++i) {
      const std::string id = "other:" + std::to_string(i);
      (void)events_->send(app::event::ImageLoaded{id, id, app::ImageData{std::vector<uint8_t>(4, 255), 1, 1}});
    }
    tick();
  }
  view->setProperty("contentY", top);
  h_.settle();
  (void)answer_icon_requests(red);
  all_red("back at the top after the pictures were evicted");

  // Evicted while in view.
  for (int i = 300; i < 600; ++i) {
    const std::string id = "other:" + std::to_string(i);
    (void)events_->send(app::event::ImageLoaded{id, id, app::ImageData{std::vector<uint8_t>(4, 255), 1, 1}});
  }
  tick();
  EXPECT_GT(answer_icon_requests(red), 0) << "the rows in view asked again";
  all_red("evicted while in view");
  h_.save_screenshot("content-list-icons");
}

TEST_F(ShellList, AListAskedForAgainAfterTheProgramsOwnWriteKeepsItsPlaceSelectionAndMenu) {
  ASSERT_TRUE(h_.loaded());
  std::vector<records::Item> items = worlds(2000);
  show_list(items);
  QQuickItem* view = list();
  view->setProperty("contentY", 74 * 1200);
  h_.settle();
  const double scrolled = view->property("contentY").toDouble();
  ASSERT_EQ(scrolled, 74 * 1200);

  // A click on a row below the first screen: ShowItem, whose "opened" stamp changes the index.
  std::vector<QQuickItem*> rows = rows_in_view();
  ASSERT_GT(rows.size(), 5u);
  QQuickItem* clicked = rows[3];
  const QString id = clicked->property("itemId").toString();
  h_.click(clicked, {300, 37});
  ASSERT_EQ(win().target_item_id(), id);
  const int row = win().selected_row();
  ASSERT_EQ(row, 1203);
  const auto commands = sent();
  ASSERT_FALSE(commands.empty());
  ASSERT_TRUE(std::holds_alternative<app::command::ShowItem>(commands.back()));

  // The row menu of another row is open while the answer comes.
  QQuickItem* other = rows[5];
  const QPointF at = other->mapToScene(QPointF(300, 30));
  qt_handleMouseEvent(&h_.window(), at, h_.window().mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      QEvent::MouseButtonPress, Qt::NoModifier, 100000);
  qt_handleMouseEvent(&h_.window(), at, h_.window().mapToGlobal(at), Qt::NoButton, Qt::RightButton,
                      QEvent::MouseButtonRelease, Qt::NoModifier, 100001);
  h_.settle();
  QObject* menu = h_.region_item("ContentPage")->findChild<QObject*>(QStringLiteral("rowMenu"));
  ASSERT_TRUE(menu->property("visible").toBool());

  auto item = std::make_unique<records::Item>(items[1203]);
  item->last_opened_ms = 1;
  (void)events_->send(app::event::ItemDetails{std::nullopt, std::move(item)});
  (void)events_->send(app::event::IndexChanged{});
  tick();
  now_ += 150ms;
  tick();
  const auto query = sent();
  ASSERT_EQ(query.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<app::command::ReloadItems>(query[0]));
  items[1203].last_opened_ms = 1;
  show_list(items);

  EXPECT_EQ(view->property("contentY").toDouble(), scrolled) << "the list did not move";
  EXPECT_EQ(win().target_item_id(), id);
  EXPECT_EQ(win().selected_row(), row);
  rows = rows_in_view();
  ASSERT_GT(rows.size(), 5u);
  EXPECT_EQ(rows[3]->property("itemId").toString(), id) << "the chosen row is where it was";
  EXPECT_TRUE(rows[3]->property("selected").toBool());
  EXPECT_TRUE(menu->property("visible").toBool()) << "the open menu stays";

  // A favourite saved from the menu's row: the same again.
  items[1205].favorite = true;
  (void)events_->send(app::event::IndexChanged{});
  tick();
  now_ += 150ms;
  tick();
  (void)sent();
  show_list(items);
  EXPECT_EQ(view->property("contentY").toDouble(), scrolled);
  rows = rows_in_view();
  ASSERT_GT(rows.size(), 5u);
  EXPECT_EQ(find_item(rows[5], QStringLiteral("rowTitle"))->property("text").toString(),
            QStringLiteral("存档 · ★ World 1205"))
      << "the changed row shows its new record";
}

// Rows replaced in place around the view's current row once set a highlight moving that nobody sees,
// which kept the window drawing for seconds after every search.
TEST_F(ShellList, ANarrowedListRestsOnceItIsShown) {
  ASSERT_TRUE(h_.loaded());
  std::vector<records::Item> items = worlds(3000);
  show_list(items);
  std::erase_if(items, [](const records::Item& item) { return item.name.find('9') == std::string::npos; });
  int frames = 0;
  QObject::connect(&h_.window(), &QQuickWindow::frameSwapped, [&] { ++frames; });
  show_list(items);
  // What follows a new list (a scroll bar fading out, late delegates on a busy machine) may draw for
  // a moment; after that the window rests.
  const auto run_for = [](int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  };
  run_for(1000);
  frames = 0;
  run_for(1000);
  EXPECT_LE(frames, 2) << "frames drawn a second after the list was shown";
}

// The list view makes a row where the row comes into view and adds it after the rows it already has,
// and assistive technology reads the rows in that order: a world arriving at the top of a list newest
// first, rows made anew above a row that stays for a new order, and rows scrolled in from above were
// read out of their place.
TEST_F(ShellList, AssistiveTechnologyReadsTheRowsInTheOrderTheyStandOnScreen) {
  ASSERT_TRUE(h_.loaded());
  AccessibilityOn accessibility;
  h_.resize(1260, 790);
  std::vector<records::Item> items;
  for (int i = 1999; i >= 0; --i) items.push_back(world(i));  // newest first
  QQuickItem* view = list();
  const auto found = [&](const char* text) {
    std::vector<records::Item> named;
    for (const records::Item& item : items) {
      if (item.name.find(text) != std::string::npos) named.push_back(item);
    }
    return named;
  };
  const auto sort_by = [&](auto before) {
    std::sort(items.begin(), items.end(), before);
    show_list(items);
  };
  const auto scroll_to_row = [&](int row) {
    view->setProperty("contentY", 74.0 * row);
    h_.settle();
  };
  const struct {
    const char* what;
    std::function<void()> act;
    const char* top;
  } steps[] = {
      {"a list newest first", [&] { show_list(items); }, "存档 · World 1999"},
      {"a newer world arrives at the top",
       [&] {
         items.insert(items.begin(), world(2000));
         show_list(items);
       },
       "存档 · World 2000"},
      {"two more arrive at once",
       [&] {
         items.insert(items.begin(), {world(2002), world(2001)});
         show_list(items);
       },
       "存档 · World 2002"},
      {"the order reversed",
       [&] {
         std::reverse(items.begin(), items.end());
         show_list(items);
       },
       "存档 · World 0"},
      {"sorted by name",
       [&] { sort_by([](const records::Item& a, const records::Item& b) { return a.name < b.name; }); }, nullptr},
      {"sorted by time, oldest first",
       [&] { sort_by([](const records::Item& a, const records::Item& b) { return a.modified_ms < b.modified_ms; }); },
       nullptr},
      {"scrolled far down", [&] { scroll_to_row(1500); }, "存档 · World 1500"},
      {"scrolled back to the top", [&] { scroll_to_row(0); }, "存档 · World 0"},
      {"scrolled up a few rows from the middle",
       [&] {
         scroll_to_row(800);
         scroll_to_row(796);
       },
       "存档 · World 796"},
      {"a search narrows the list", [&] { show_list(found("79")); }, nullptr},
      {"the search cleared", [&] { show_list(items); }, nullptr},
      {"a search finds a few", [&] { show_list(found("200")); }, "存档 · World 200"},
      {"the few in the other order",
       [&] {
         std::vector<records::Item> few = found("200");
         std::reverse(few.begin(), few.end());
         show_list(few);
       },
       "存档 · World 2002"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    const std::vector<std::string> shown = rows_as_shown();
    ASSERT_GE(shown.size(), 5u);
    if (step.top != nullptr) EXPECT_EQ(shown.front(), step.top);
    EXPECT_EQ(rows_as_read(), shown);
  }
}

}  // namespace
}  // namespace larkspan::testing
