// The window object on its own: the property table, change notification, the change watches, the
// texts bound to the language, the theme link, models and callbacks.
#include <QCoreApplication>
#include <QSignalSpy>
#include <QStringListModel>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "window/main_window.hpp"
#include "window/window_enums.hpp"
#include "window/window_translator.hpp"

namespace larkspan::ui {
namespace {

TEST(WindowObject, DeclaresEveryPropertyAndCallbackWithItsInitialValue) {
  MainWindow win;
  const QMetaObject& meta = MainWindow::staticMetaObject;
  // propertyCount includes the inherited properties; taking off the offset leaves those MainWindow
  // declares itself. Adding or removing one means changing this number.
  EXPECT_EQ(meta.propertyCount() - meta.propertyOffset(), 83);
  int callbacks = 0;
  // The method table also holds signals and slots. Starting at the offset leaves out the base
  // classes, and the type check keeps only the plain invokable methods.
  for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
    if (meta.method(i).methodType() == QMetaMethod::Method) ++callbacks;
  }
  EXPECT_EQ(callbacks, 47 + 1);  // the callbacks and the close request

  struct Initial {
    const char* name;
    QVariant value;
  };
  const Initial initials[] = {
      {"current_page", 2},
      {"selected_row", -1},
      {"space_selected_tile", -1},
      {"sort_index", 0},
      {"busy", false},
      {"light_theme", false},
      {"progress_fraction", 0.0},
      {"status_text", QStringLiteral("正在打开本地索引…")},
      {"history_text", QStringLiteral("正在读取操作记录…")},
      {"search_text", QString()},
  };
  for (const Initial& initial : initials) {
    // The lookup goes by name at run time. A misspelt or renamed property gives an invalid
    // QVariant, which differs from each value in the table, so it fails here too.
    EXPECT_EQ(win.property(initial.name), initial.value) << initial.name;
  }
  auto* rows = win.property("item_rows").value<QAbstractItemModel*>();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->rowCount(), 0);
}

TEST(WindowObject, SettersNotifyOnlyOnARealChange) {
  MainWindow win;
  struct Case {
    const char* signal;
    std::function<void()> set_same;
    std::function<void()> set_other;
  };
  // The first setter of each case repeats the property's initial value, so a changed default must
  // be changed here as well. Each case has its own property, which lets them share one window.
  const Case cases[] = {
      {SIGNAL(current_page_changed()), [&] { win.set_current_page(ui::Page::Worlds); },
       [&] { win.set_current_page(ui::Page::ShaderPacks); }},
      {SIGNAL(busy_changed()), [&] { win.set_busy(false); }, [&] { win.set_busy(true); }},
      {SIGNAL(search_text_changed()), [&] { win.set_search_text(QString()); }, [&] { win.set_search_text("a"); }},
      {SIGNAL(progress_fraction_changed()), [&] { win.set_progress_fraction(0.0); },
       [&] { win.set_progress_fraction(0.5); }},
      {SIGNAL(launcher_options_changed()), [&] { win.set_launcher_options({}); },
       [&] { win.set_launcher_options({"PCL2 · /x"}); }},
      {SIGNAL(status_text_changed()), [&] { win.set_status_text(QStringLiteral("正在打开本地索引…")); },
       [&] { win.set_status_text("other"); }},
  };
  for (const Case& c : cases) {
    QSignalSpy spy(&win, c.signal);
    c.set_same();
    EXPECT_EQ(spy.count(), 0) << c.signal;
    c.set_other();
    // The second identical write must add nothing. For progress_fraction, 0.0 over 0.0 gives no
    // signal, the first 0.5 gives one, and the second 0.5 leaves the count at one.
    c.set_other();
    EXPECT_EQ(spy.count(), 1) << c.signal;
  }
}

TEST(WindowObject, ChangeWatchesRaiseTheirCallbackOncePerChange) {
  MainWindow win;
  int searches = 0;
  int launcher_choices = 0;
  int operation_options = 0;
  int space_roots = 0;
  win.on_search_edited([&] { ++searches; });
  win.on_launcher_choice_changed([&] { ++launcher_choices; });
  win.on_operation_options_changed([&] { ++operation_options; });
  win.on_space_root_changed([&] { ++space_roots; });

  struct Case {
    std::function<void(int)> set;  // called with 1, 1, 2
    int* counter;
  };
  // A property has to start at something other than 1, or its first write would be no change and
  // raise nothing. For favorites_only the values 1, 1, 2 become true, true, false, which is again
  // two changes.
  const Case cases[] = {
      {[&](int v) { win.set_search_text(QString::number(v)); }, &searches},
      {[&](int v) { win.set_favorites_only(v == 1); }, &searches},
      {[&](int v) { win.set_game_dir_filter_index(v); }, &searches},
      {[&](int v) { win.set_source_filter_index(v); }, &searches},
      {[&](int v) { win.set_sort_index(v); }, &searches},
      {[&](int v) { win.set_tag_filter_text(QString::number(v)); }, &searches},
      {[&](int v) { win.set_selected_launcher_index(v); }, &launcher_choices},
      {[&](int v) { win.set_operation_backup_path(QString::number(v)); }, &operation_options},
      {[&](int v) { win.set_operation_conflict_policy(v); }, &operation_options},
      {[&](int v) { win.set_operation_new_name(QString::number(v)); }, &operation_options},
      {[&](int v) { win.set_operation_target_path(QString::number(v)); }, &operation_options},
      {[&](int v) { win.set_operation_version_scope(v); }, &operation_options},
      {[&](int v) { win.set_space_root_index(v); }, &space_roots},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Several cases share a counter, so each compares with the count it found. The second search
    // case, for example, starts at 2 and ends at 4.
    const int before = *cases[i].counter;
    cases[i].set(1);
    // Reactions wait for the event loop, so it runs after each write. Without these calls the
    // writes of 1 and 2 would merge into a single reaction.
    QCoreApplication::processEvents();
    cases[i].set(1);  // the same value again: no second call
    QCoreApplication::processEvents();
    EXPECT_EQ(*cases[i].counter, before + 1) << "case " << i;
    cases[i].set(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(*cases[i].counter, before + 2) << "case " << i;
  }
  // Unwatched properties raise nothing.
  win.set_current_page(ui::Page::Mods);
  win.set_busy(true);
  QCoreApplication::processEvents();
  // Six cases feed the search counter and each raises it twice, which makes 12. The page and busy
  // writes just above must have added nothing to it.
  EXPECT_EQ(searches, 12);
}

// The code that writes a watched property may hold the interface state: the reaction runs once that
// code has returned, and several writes to one property in one go give one reaction.
TEST(WindowObject, ChangeWatchesReactAfterTheWritingCodeHasReturned) {
  MainWindow win;
  bool writer_running = false;
  std::vector<std::string> reactions;
  // The flag is read when the reaction runs, so a reaction raised from within a setter would
  // record itself with the word "inside".
  win.on_launcher_choice_changed([&] { reactions.push_back(writer_running ? "launcher inside" : "launcher"); });
  win.on_search_edited([&] { reactions.push_back(writer_running ? "search inside" : "search"); });

  writer_running = true;
  win.set_selected_launcher_index(3);
  win.set_selected_launcher_index(4);
  win.set_search_text(QStringLiteral("a"));
  // The text is back at its initial empty value, yet one search reaction is still expected: the
  // writes count as changes even when the end value equals the first.
  win.set_search_text(QString());
  writer_running = false;
  EXPECT_TRUE(reactions.empty()) << "nothing runs inside the writing code";

  QCoreApplication::processEvents();
  // The launcher property was written first and its reaction comes first. Four writes to two
  // properties give two entries.
  EXPECT_EQ(reactions, (std::vector<std::string>{"launcher", "search"}));
  QCoreApplication::processEvents();
  EXPECT_EQ(reactions.size(), 2u) << "once per batch of writes";
}

TEST(WindowObject, BoundTextsFollowTheLanguageUntilTheApplicationSetsThem) {
  TextGlobal text;
  ThemeGlobal theme;
  MainWindow win(text, theme);
  // The spy counts over the whole test: the first language switch gives one signal and
  // set_status_text the second. The two switches after that must leave the count at 2, since the
  // text is no longer bound.
  QSignalSpy status_spy(&win, SIGNAL(status_text_changed()));
  text.set_english(true);
  EXPECT_EQ(win.status_text(), QStringLiteral("Opening the local index…"));
  EXPECT_EQ(status_spy.count(), 1);

  win.set_status_text(QStringLiteral("扫描完成：3 个条目"));
  text.set_english(false);
  text.set_english(true);
  EXPECT_EQ(win.status_text(), QStringLiteral("扫描完成：3 个条目"));  // the shell translates what it sets
  EXPECT_EQ(status_spy.count(), 2);
  // The other bound texts still follow.
  EXPECT_EQ(win.history_text(), text.tr(QStringLiteral("正在读取操作记录…")));
  // Guards the comparison above, which would also pass if the translation gave back the Chinese
  // key unchanged.
  EXPECT_NE(win.history_text(), QStringLiteral("正在读取操作记录…"));
}

TEST(WindowObject, LightThemeIsOneValueWithTheThemeGlobal) {
  TextGlobal text;
  ThemeGlobal theme;
  theme.set_light(true);
  MainWindow win(text, theme);
  // The window starts with light_theme false, so linking it turns the theme's earlier true back to
  // false. From then on a write on either side shows on the other, as the next lines check in both
  // directions.
  EXPECT_FALSE(theme.light()) << "the window's value wins when the link is made";
  win.set_light_theme(true);
  EXPECT_TRUE(theme.light());
  theme.set_light(false);
  EXPECT_FALSE(win.light_theme());
}

TEST(WindowObject, ModelsAreTakenOverAndNoneMeansEmpty) {
  MainWindow win;
  auto model = std::make_unique<QStringListModel>(QStringList{"a", "b"});
  // The raw pointer has to be taken before the move empties the unique_ptr. QPointer turns null
  // when the model is destroyed, which lets the last line check the release without touching freed
  // memory.
  QPointer<QAbstractItemModel> given = model.get();
  QSignalSpy spy(&win, SIGNAL(space_tiles_changed()));
  win.set_space_tiles(std::move(model));
  EXPECT_EQ(win.space_tiles(), given.data());
  EXPECT_EQ(win.space_tiles()->rowCount(), 2);
  win.set_space_tiles(nullptr);
  // Setting no model still leaves a valid, empty one in place, so readers of the property can call
  // rowCount without a null check.
  ASSERT_NE(win.space_tiles(), nullptr);
  EXPECT_EQ(win.space_tiles()->rowCount(), 0);
  EXPECT_EQ(spy.count(), 2);
  // Delivers pending deleteLater requests directly, as no event loop runs in this test to do it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(given.isNull()) << "the replaced model is released";
}

TEST(WindowObject, CallbacksWithoutAHandlerDoNothingAndTheCloseRequestCloses) {
  MainWindow win;
  win.refresh();
  win.row_action(QStringLiteral("id"), ui::RowAction::Copy);
  // Without a handler the answer is false; once one is set, its return value is passed on, as the
  // end of the test shows.
  EXPECT_FALSE(win.close_requested());
  std::pair<QString, int> got;
  win.on_row_action([&](const QString& id, int action) { got = {id, action}; });
  // Calls by name through the meta-object, the way QML reaches the method. The argument types must
  // match the declared QString and int, or the call is not made and the pair stays empty.
  QMetaObject::invokeMethod(&win, "row_action", Q_ARG(QString, QStringLiteral("w1")),
                            Q_ARG(int, ui::RowAction::ToggleFavorite));
  EXPECT_EQ(got, (std::pair<QString, int>(QStringLiteral("w1"), ui::RowAction::ToggleFavorite)));
  win.on_close_requested([] { return true; });
  EXPECT_TRUE(win.close_requested());
}

TEST(WindowTranslator, TranslatesTheWindowsTextsOnlyInEnglish) {
  TextGlobal text;
  WindowTranslator translator(text);
  QCoreApplication::installTranslator(&translator);
  // Each call looks the text up anew, so a language switch takes effect at the next lookup without
  // installing the translator again.
  const auto shown = [](const char* key) { return QCoreApplication::translate("Main", key); };
  EXPECT_EQ(shown("刷新 F5"), QStringLiteral("刷新 F5"));
  text.set_english(true);
  EXPECT_EQ(shown("刷新 F5"), QStringLiteral("Refresh F5"));
  // A key with no translation comes back as it is, even in English.
  EXPECT_EQ(shown("没有这个键"), QStringLiteral("没有这个键"));
  // Translators are installed for the whole application, so this one is taken out again before the
  // tests that follow look up texts.
  QCoreApplication::removeTranslator(&translator);
}

}  // namespace
}  // namespace larkspan::ui
