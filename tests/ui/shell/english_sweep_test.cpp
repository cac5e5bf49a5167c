// English mode shows no Chinese: the whole program over a copy of the real sample files, switched to
// English, with a refresh, scan issues, a storage analysis, a duplicate search, a backup and a refused
// operation behind it. Every page, the detail panel, the row and tile menus and every dialog are
// visited, and every text on show is read. A CJK character may only come from a game file (a name,
// a description, a path) or be the language entry "中文".
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "index/index.hpp"
#include "index/item_query.hpp"
#include "index/settings_row.hpp"
#include "paths/paths.hpp"
#include "running_shell.hpp"
#include "support/level_file.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/testdata.hpp"
#include "support/zip_writer.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {
namespace {

namespace fs = std::filesystem;

// Upper bound in milliseconds for the waits on a condition. They return as soon as the condition
// holds, so only a failing wait lasts this long.
constexpr int kWait = 90000;

// The ranges take in CJK punctuation, kana, ideographs and full-width forms, so a leftover "："
// (U+FF1A) is caught even without an ideograph beside it. The "·" (U+00B7) and "→" (U+2192) of the
// English texts lie outside them.
bool is_cjk(char16_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool has_cjk(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return is_cjk(c.unicode()); });
}

// One text together with the place it was seen; the place is repeated in the failure report so
// that an offending item can be found.
struct Shown {
  QString where;
  QString text;
};

// Every text a visible item shows: its text, placeholder and title, and the entries of its list of
// choices (what a selector shows when opened).
void collect(QQuickItem* item, const QString& where, std::vector<Shown>& out) {
  // In Qt Quick an item under a hidden parent reports itself as not visible, so leaving here drops
  // a whole hidden branch at once.
  if (item == nullptr || !item->isVisible()) return;
  // Unnamed items pass their parent's place on. A named one extends it: "storage" becomes
  // "storage/contentList" for that item and its children.
  const QString name = item->objectName().isEmpty() ? where : where + "/" + item->objectName();
  for (const char* property : {"text", "placeholderText", "displayText", "title"}) {
    // An item without such a property returns an invalid QVariant, which the type test below
    // filters out, so one list of names serves items of different types.
    const QVariant value = item->property(property);
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) out.push_back({name, value.toString()});
  }
  const QVariant model = item->property("model");
  // Object models are passed over here; the rows they produce are read as child items instead.
  if (model.canConvert<QStringList>() && model.typeId() != QMetaType::QObjectStar) {
    for (const QString& entry : model.toStringList()) out.push_back({name + "[choice]", entry});
  }
  for (QQuickItem* child : item->childItems()) collect(child, name, out);
}

// Copies a tree and makes the copy writable for its owner, since permissions of a read-only source
// can carry over and the tests later change and rename files. The root gets its rights before the
// walk starts, and each folder gets its execute right before the iterator steps into it.
void copy_tree(const fs::path& from, const fs::path& to) {
  fs::copy(from, to, fs::copy_options::recursive);
  fs::permissions(to, fs::perms::owner_all, fs::perm_options::add);
  for (const auto& entry : fs::recursive_directory_iterator(to)) {
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_exec, fs::perm_options::add);
  }
}

// A folder is copied so that the target becomes that folder, not its parent. A missing parent of
// the target is created first, because copy_file does not do that.
void copy_into(const fs::path& file, const fs::path& target) {
  fs::create_directories(target.parent_path());
  if (fs::is_directory(file)) {
    copy_tree(file, target);
  } else {
    // Throws when the target already exists, so two samples laid on the same path stop the setup
    // instead of silently replacing one another.
    fs::copy_file(file, target);
  }
}

// Each test gets its own temp folder with a game folder and an index that already names its
// sources. The test body then opens the shell on that index, so the first refresh finds everything
// in place.
class EnglishSweep : public ::testing::Test {
 protected:
  // Lets the queued events run and two pump ticks pass.
  static void settle() {
    // Handling an event can post another one, so a single pass could leave work in the queue.
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    QTest::qWait(120);
  }

  void SetUp() override {
    // A skip in SetUp also skips the test body, so the tests need no check of their own.
    if (testing::testdata_dir().empty()) GTEST_SKIP() << "shared testdata not available";
    // A refreshed copy of the sample files, and a game folder laid out from that copy.
    copy = temp_.path() / "testdata";
    copy_tree(testing::testdata_dir(), copy);
    const fs::path prism = copy / "PrismLauncher/tests/testdata";
    const fs::path querz = copy / "Querz-NBT/src/test/resources";
    game = temp_.path() / "minecraft";
    // The folder, the JSON and the JAR share the name 1.9; the script test later looks for a
    // binding target that ends in versions/1.9.
    copy_into(prism / "MojangVersionFormat/1.9.json", game / "versions/1.9/1.9.json");
    copy_into(prism / "MojangVersionFormat/codecwav-20101023.jar", game / "versions/1.9/1.9.jar");
    copy_into(prism / "ResourcePackParse/supercoolmod.jar", game / "versions/broken/broken.json");  // no JSON
    copy_into(querz / "net/querz/nbt/level.dat", game / "saves/Forceblend/level.dat");
    copy_into(prism / "DataPackParse/test_data_pack_boogaloo.zip",
              game / "saves/Forceblend/datapacks/test_data_pack_boogaloo.zip");
    copy_into(prism / "DataPackParse/test_folder", game / "saves/Forceblend/datapacks/test_folder");
    copy_into(querz / "invalid_data_tag.dat", game / "saves/Broken/level.dat");             // cut-off NBT
    copy_into(copy / "prismarine-nbt/sample/level.dat", game / "saves/Bedrock/level.dat");  // not Java
    copy_into(prism / "WorldSaveParse/minecraft_save_3/world_3", game / "saves/world_3");   // empty level.dat
    copy_into(prism / "ResourcePackParse/test_resource_pack_idk.zip", game / "resourcepacks/idk.zip");
    copy_into(prism / "ResourcePackParse/test_folder", game / "resourcepacks/test_folder");
    copy_into(prism / "ResourcePackParse/another_test_folder", game / "resourcepacks/another_test_folder");
    copy_into(prism / "ResourcePackParse/supercoolmod.jar", game / "resourcepacks/supercoolmod.zip");  // no ZIP
    copy_into(prism / "ShaderPackParse/shaderpack1.zip", game / "shaderpacks/shaderpack1.zip");
    copy_into(prism / "ShaderPackParse/shaderpack2", game / "shaderpacks/shaderpack2");
    copy_into(prism / "ShaderPackParse/shaderpack3.zip", game / "shaderpacks/shaderpack3.zip");
    const fs::path fabric = copy / "fabric-loader/src/test/resources/testing/discovery";
    copy_into(fabric / "dummyFabricMod.jar", game / "mods/dummyFabricMod.jar");
    copy_into(fabric / "dummyNonFabricMod.jar", game / "mods/dummyNonFabricMod.jar");
    // Two byte-equal files: duplicate candidates.
    copy_into(prism / "MojangVersionFormat/codecwav-20101023.jar", game / "mods/codecwav.jar");
    // The first of these JARs comes from the same sample as versions/1.9/1.9.jar above.
    copy_into(prism / "MojangVersionFormat/testname-testversion-linux-32.jar", game / "mods/testname.jar");
    // Links are refused wherever they stand: scan issues.
    fs::create_directory_symlink(game / "saves/Forceblend", game / "saves/Linked");
    // Both links point at things that are valid in themselves, so the issues they raise come from
    // being links.
    fs::create_symlink(game / "mods/codecwav.jar", game / "mods/linked.jar");
    // Every kind of status the program joins from parts: a world without a level name, a mod with two
    // descriptors, a data pack in a world of an isolated instance, a description with a direction
    // mark, a name that is not UTF-8 (the root instance holds links: its size is a lower bound).
    write(game / "saves/NoName/level.dat", testing::level_dat(""));
    write(game / "mods/two.jar", testing::ZipWriter()
                                     .add("fabric.mod.json", R"({"schemaVersion":1,"id":"two","version":"1.0"})")
                                     .add("META-INF/mods.toml", "[[mods]]\nmodId=\"two\"\nversion=\"1.0\"\n")
                                     .build());
    // The folder is called iso but holds the JSON of 1.9, which is why the detail text is later
    // expected to read "Isolated directory · 1.9 · World W".
    copy_into(prism / "MojangVersionFormat/1.9.json", game / "versions/iso/iso.json");
    write(game / "versions/iso/saves/W/level.dat", testing::level_dat("W"));
    write(game / "versions/iso/saves/W/datapacks/dp/pack.mcmeta", R"({"pack":{"pack_format":10,"description":"dp"}})");
    fs::create_directories(game / "versions/iso/saves/W/datapacks/dp/data");
    write(game / "resourcepacks/rtl/pack.mcmeta", R"({"pack":{"pack_format":15,"description":"\u202eRTL"}})");
    // The byte 0xFF cannot occur in UTF-8, so this name has no exact text form and has to be shown
    // through a substitute.
    write(game / "mods/bad\xff.jar", "not a jar");
    fs::create_directories(temp_.path() / "xdg");
    // Moves the user's data folder into the temp folder before a shell starts, so that a home
    // trash located through this variable is created there and the recycle below does not reach
    // the real one.
    xdg_.emplace("XDG_DATA_HOME", (temp_.path() / "xdg").string());
    fs::create_directories(temp_.path() / "backups");
    fs::create_directories(temp_.path() / "data");
    index_path = temp_.path() / "data/index.db";
    auto index = index::open(index_path);
    ASSERT_TRUE(index.ok()) << index.error().chain();
    records::Settings settings;
    // The game folder is the one source of kind Root and the sample copy is a Custom one; the
    // launcher dialog in the second test relies on this when it expects exactly one root to
    // choose.
    settings.sources.push_back(records::Source{game, records::SourceKind::Root, {}});
    settings.sources.push_back(records::Source{copy, records::SourceKind::Custom, game});
    // A refresh of the folder watcher between a preview and its confirmation would refuse the
    // confirmation (the index changed); the operations below are followed one by one instead.
    settings.watch_enabled = false;
    ASSERT_TRUE(index::save_settings(index.value(), settings).ok());
  }

  // Names, descriptions and paths read from the game files: the CJK a shown text may carry.
  std::vector<QString> game_file_texts() {
    std::vector<QString> texts;
    // Opens the index separately from the running shell and reads it at the time of the call, so
    // items that the operations of a test have added by then are included.
    auto index = index::open(index_path);
    EXPECT_TRUE(index.ok());
    auto items = index::query_items(index.value(), index::ItemQuery{});
    EXPECT_TRUE(items.ok());
    const auto add = [&](const std::string& text) {
      if (!text.empty()) texts.push_back(QString::fromStdString(text));
    };
    for (const records::Item& item : items.value()) {
      add(item.name);
      add(item.folder);
      // The path is taken in its display form, because that is what the window shows; the raw
      // bytes of a name such as bad\xff.jar would match nothing on screen.
      add(paths::display_text(item.path));
      if (item.version_id) add(*item.version_id);
      if (!item.content) continue;
      if (item.content->description) add(*item.content->description);
      for (const std::string& author : item.content->authors) add(author);
    }
    texts.push_back(QStringLiteral("中文"));  // the language entry is always its own name
    // Longest first, because the texts are removed one after another. If "世界" went before "世界一",
    // the lone "一" left behind would be reported as untranslated.
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return texts;
  }

  // Replaces a file that already exists, which the refused commit depends on. The temporary stream
  // closes at the end of the statement, so the bytes are written out when the call returns.
  static void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }

  // Every shown text, with the game-file texts taken out, is free of CJK characters.
  void expect_no_chinese(const std::vector<Shown>& shown) {
    // The allowed texts are read once, from the index as it is after the sweep, and used for all
    // the shown texts.
    const std::vector<QString> allowed = game_file_texts();
    std::set<QString> offenders;
    for (const Shown& s : shown) {
      // Works on a copy, so the report can still quote the full text. For "World: 世界" with "世界"
      // allowed, "World: " remains and passes.
      QString rest = s.text;
      for (const QString& text : allowed) rest.replace(text, QString());
      // The set merges repeats of the same text at the same place, which keeps the report
      // readable.
      if (has_cjk(rest)) offenders.insert(s.where + ": " + s.text);
    }
    std::string report;
    for (const QString& offender : offenders) report += "\n  " + offender.toStdString();
    EXPECT_TRUE(offenders.empty()) << offenders.size() << " shown texts with Chinese in English mode:" << report;
  }

  // Declared before the environment override, so it is destroyed after it: the variable no longer
  // points into the folder when the folder goes.
  testing::TempDir temp_;
  std::optional<testing::ScopedEnv> xdg_;
  fs::path copy, game, index_path;
};

// Runs in a fixed order: the first scan, the switch to English, work that leaves texts behind,
// then the walk through pages and dialogs. Texts pile up in one list and are judged at the end, so
// a single run reports all the offenders.
TEST_F(EnglishSweep, EveryPageMenuAndDialogShowsEnglishOutsideGameFiles) {
  RunningShell shell(index_path);
  ASSERT_TRUE(shell.ok());
  MainWindow& win = shell.win();
  QQuickWindow& view = *qobject_cast<QQuickWindow*>(shell.item("keyScope")->window());
  const auto idle = [&] { return QTest::qWaitFor([&] { return !win.busy(); }, kWait); };
  // The scan ends before the language is switched, so its final status is awaited in Chinese. Not
  // being busy is not enough by itself, as it may also hold before the scan has begun.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !win.busy() && win.status_text().startsWith(QStringLiteral("扫描完成")); }, kWait))
      << win.status_text().toStdString();

  // The settings page's language choice.
  win.set_current_page(ui::Page::Settings);
  // Setting the page and reporting the selection are separate calls, and the tests make both, in
  // this order, at each change of page.
  win.page_selected(ui::Page::Settings);
  settle();
  // Collecting starts only after this switch and the notice that follows it, so the Chinese texts
  // of the first scan are not counted.
  win.text_global().set_english(true);
  win.appearance_changed();
  settle();

  std::vector<Shown> shown;
  const auto look = [&](const QString& where) {
    settle();
    view.grabWindow();  // lays out and draws what is on show
    collect(view.contentItem(), where, shown);
  };
  const auto right_press = [&](QQuickItem* target) {
    // The centre of the item in window coordinates, so the press lands on it wherever it is laid
    // out.
    const QPointF scene = target->mapToScene({target->width() / 2, target->height() / 2});
    qt_handleMouseEvent(&view, scene, view.mapToGlobal(scene), Qt::RightButton, Qt::RightButton,
                        QEvent::MouseButtonPress, Qt::NoModifier, 100000);
    // On release the held buttons are none while the right button is the one that changed; the
    // press above passes it as both. The timestamps put the two events one millisecond apart.
    qt_handleMouseEvent(&view, scene, view.mapToGlobal(scene), Qt::NoButton, Qt::RightButton,
                        QEvent::MouseButtonRelease, Qt::NoModifier, 100001);
  };
  // What a click on a row does.
  const auto choose = [&](const std::string& id) {
    win.set_target_item_id(QString::fromStdString(id));
    win.select_item(QString::fromStdString(id));
  };
  const auto first_row = [&]() -> QQuickItem* {
    QQuickItem* list = shell.item("contentList");
    QQuickItem* row = nullptr;
    // Called by name through the meta-object, so the list's C++ type is not needed. The row stays
    // null when the list has no item at index 0, and callers have to check for that.
    if (list != nullptr) QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, 0));
    return row;
  };

  // Work that leaves texts behind: a storage analysis, a duplicate search, a backup, a refused rename.
  win.set_current_page(ui::Page::Storage);
  win.page_selected(ui::Page::Storage);
  win.set_space_root_index(0);
  settle();
  win.reanalyze_space();
  ASSERT_TRUE(idle());
  look(QStringLiteral("storage"));
  // The tile menu is looked at only if the analysis produced a tile; without one the sweep goes
  // on.
  if (QQuickItem* tile = shell.item("tileRepeater"); tile != nullptr && !tile->childItems().isEmpty()) {
    right_press(tile->childItems().front());
    look(QStringLiteral("tile menu"));
    // Closes the menu, so that it is neither open over the next view nor collected again under
    // another label.
    QTest::keyClick(&view, Qt::Key_Escape);
  }
  win.find_duplicates();
  ASSERT_TRUE(idle());
  EXPECT_GT(win.issue_count(), 0) << "the broken sample files raised scan issues";

  win.set_current_page(ui::Page::Worlds);
  win.page_selected(ui::Page::Worlds);
  ASSERT_TRUE(QTest::qWaitFor([&] { return win.item_rows()->rowCount() > 0; }, kWait));
  std::string world_id;
  {
    // The inner block drops this hold on the state before the operations start. The id is copied
    // out as a string and is used until the end of the test.
    auto state = shell.state();
    ASSERT_TRUE(state.has_value());
    for (const records::Item& item : (*state)->items.to_items()) {
      if (item.folder == "Forceblend") world_id = item.id;
    }
  }
  ASSERT_FALSE(world_id.empty());
  choose(world_id);
  settle();
  win.open_operation_dialog(ui::OperationAction::Backup, true);
  settle();
  win.set_operation_target_path(QString::fromStdString((temp_.path() / "backups").string()));
  settle();
  // The dialog works in two stages: a preview is requested and awaited, and only a ready preview
  // is confirmed and carried out.
  win.request_preview();
  ASSERT_TRUE(idle());
  look(QStringLiteral("backup preview"));
  ASSERT_TRUE(win.operation_preview_ready()) << win.operation_text().toStdString();
  win.set_operation_confirmed(true);
  win.confirm_operation();
  // A successful backup closes its dialog by itself, so the wait asks for that as well as for the
  // end of the work.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !win.busy() && !win.operation_dialog_open(); }, kWait));
  choose(world_id);
  settle();
  win.open_operation_dialog(ui::OperationAction::Rename, true);
  settle();
  win.set_operation_new_name(QStringLiteral("CON"));  // refused: a reserved name
  settle();
  win.request_preview();
  ASSERT_TRUE(idle());
  look(QStringLiteral("refused rename"));
  win.cancel_or_close_operation();

  // The statuses joined from parts, in the detail panel of each item that has one.
  const auto id_of = [&](const fs::path& path) {
    // Opens the index anew for each lookup, so an id written by the latest refresh is found. A
    // failed read and an unknown path both give an empty string, which the callers turn into a
    // failure.
    auto index = index::open(index_path);
    if (!index.ok()) return std::string();
    auto items = index::query_items(index.value(), index::ItemQuery{});
    if (!items.ok()) return std::string();
    for (const records::Item& item : items.value()) {
      if (item.path == path) return item.id;
    }
    return std::string();
  };
  ASSERT_FALSE(id_of(game / "versions/iso/saves/W/datapacks/dp").empty());
  // Every status the line shows from here on, however soon the next one replaces it.
  std::vector<QString> statuses;
  // Declared after the list and therefore destroyed first. The shell lives longer than both, and a
  // status it sends while closing must not reach a list that is gone.
  QObject listener;  // ends the connection before the list goes
  QObject::connect(&win, &MainWindow::status_text_changed, &listener, [&] { statuses.push_back(win.status_text()); });
  const auto listed = [&](const std::string& id) {
    // The rows in the state have to catch up with a page change, so an item can be in the index
    // and still not be listed. Callers wait on this before they choose it.
    auto state = shell.state();
    return state && (*state)->items.row_of(id).has_value();
  };
  // The item is chosen on the page that lists its kind, as a click on its row does.
  const auto detail = [&](const fs::path& path, int page, const QString& where) {
    const std::string id = id_of(path);
    EXPECT_FALSE(id.empty()) << path;
    win.set_current_page(page);
    win.page_selected(page);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(id); }, kWait)) << path;
    choose(id);
    const QString shown_path = QString::fromStdString(path.string());
    // The line break after the path rules out a longer path: the text for minecraft/saves/NoName
    // contains "Path\n…/minecraft" too, but a "/" follows there. Without it the wait could end on
    // the detail of another item.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return win.detail_text().contains(QStringLiteral("Path\n") + shown_path + u'\n'); }, kWait))
        << path;
    look(where);
    // The detail text is also recorded directly, so it is checked even where no item exposes it
    // through one of the collected properties.
    shown.push_back({where + QStringLiteral(" detail"), win.detail_text()});
  };
  detail(game / "saves/NoName", 2, QStringLiteral("world without a level name"));
  EXPECT_TRUE(win.detail_text().contains(QStringLiteral("level.dat; using folder name")))
      << win.detail_text().toStdString();
  detail(game, 1, QStringLiteral("root instance holding links"));
  // Links are not followed when sizes are added up, so an instance that holds some can state only
  // a minimum.
  EXPECT_TRUE(win.detail_text().contains(QStringLiteral("size is a lower bound"))) << win.detail_text().toStdString();
  detail(game / "mods/two.jar", 4, QStringLiteral("mod with two descriptors"));
  EXPECT_TRUE(win.detail_text().contains(QStringLiteral("Read fabric.mod.json, META-INF/mods.toml")))
      << win.detail_text().toStdString();
  detail(game / "versions/iso/saves/W/datapacks/dp", 9, QStringLiteral("data pack in an isolated instance"));
  EXPECT_TRUE(win.detail_text().contains(QStringLiteral("Isolated directory · 1.9 · World W")))
      << win.detail_text().toStdString();
  detail(game / "resourcepacks/rtl", 3, QStringLiteral("description with a direction mark"));
  // The mark must appear spelled out and, by the next check, not as the character itself, which
  // would reverse the text after it.
  EXPECT_TRUE(win.detail_text().contains(QStringLiteral("<U+202E>RTL"))) << win.detail_text().toStdString();
  EXPECT_FALSE(win.detail_text().contains(QChar(0x202E)));

  // Operations run to their end: a copy and a recycle that succeed, a copy refused at its commit
  // (the source changed after the preview) and a copy that meets a system error (its target folder
  // is gone).
  const auto run_operation = [&](const fs::path& source, int page, int action, const fs::path& target,
                                 const std::function<void()>& before_confirm, const QString& where) {
    // An ASSERT inside this lambda leaves the lambda and not the test, so the operations that
    // follow still run after one has failed.
    ASSERT_TRUE(idle());
    const std::string id = id_of(source);
    win.set_current_page(page);
    win.page_selected(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed(id); }, kWait)) << source;
    choose(id);
    settle();
    win.open_operation_dialog(action, true);
    settle();
    // Recycling takes no target and passes an empty path, which leaves the field untouched.
    if (!target.empty()) win.set_operation_target_path(QString::fromStdString(target.string()));
    settle();
    win.request_preview();
    ASSERT_TRUE(idle());
    look(where + QStringLiteral(" preview"));
    ASSERT_TRUE(win.operation_preview_ready()) << win.operation_text().toStdString();
    // The hook runs between a ready preview and its confirmation, the moment at which a change on
    // disk makes the previewed plan out of date.
    if (before_confirm) before_confirm();
    win.set_operation_confirmed(true);
    // Emptied right before the confirmation, so the wait below cannot be met by a status from the
    // preview or from an earlier operation.
    statuses.clear();
    win.confirm_operation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !win.busy() && !statuses.empty(); }, kWait));
    settle();
    // The end of an operation can be followed by a refresh; the second wait lets that finish
    // before the window is read.
    ASSERT_TRUE(idle());
    for (const QString& status : statuses) shown.push_back({where + QStringLiteral(" status line"), status});
    look(where);
    shown.push_back({where + QStringLiteral(" status"), win.status_text()});
    shown.push_back({where + QStringLiteral(" message"), win.operation_text()});
    // A refused or failed operation can leave its dialog open, and that would stand in the way of
    // the next one.
    if (win.operation_dialog_open()) win.cancel_or_close_operation();
  };
  run_operation(game / "saves/NoName", 2, 1, game / "versions/iso/saves", {}, QStringLiteral("copy"));
  const auto status_seen = [&](const QString& start) {
    // Searches all the statuses since the last clear and not just the current one, because a
    // refresh may already have replaced the result of the operation.
    return std::any_of(statuses.begin(), statuses.end(), [&](const QString& s) { return s.startsWith(start); });
  };
  EXPECT_TRUE(status_seen(QStringLiteral("Copy: 1 / 1 item completed; "))) << statuses.size();
  run_operation(game / "resourcepacks/rtl", 3, 4, {}, {}, QStringLiteral("recycle"));
  EXPECT_TRUE(status_seen(QStringLiteral("Recycle: 1 / 1 item completed; ")))
      << QStringList(statuses.begin(), statuses.end()).join(u'\n').toStdString();
  // The preview is made from the intact world and level.dat is overwritten afterwards, so the
  // refusal comes at the commit and not at the preview.
  run_operation(
      game / "saves/Forceblend", 2, 1, game / "versions/iso/saves",
      [&] { write(game / "saves/Forceblend/level.dat", "changed after the preview"); }, QStringLiteral("refused commit"));
  // Renaming the folder makes the previewed target vanish while the source stays unchanged, so the
  // failure comes from the system call and carries its "(os error" text.
  run_operation(
      game / "saves/world_3", 2, 1, game / "versions/iso/saves",
      [&] { fs::rename(game / "versions/iso/saves", game / "versions/iso/saves-gone"); }, QStringLiteral("system error"));
  // The place prefix ties the match to this operation, so a system error reported anywhere else
  // would not satisfy the check.
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const Shown& s) {
    return s.where.startsWith(QStringLiteral("system error")) && s.text.contains(QStringLiteral("(os error"));
  })) << "the copy into a folder that is gone met a system error";
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const Shown& s) {
    return s.where.startsWith(QStringLiteral("refused commit")) && s.text.contains(QStringLiteral("Source changed"));
  })) << "the commit was refused";
  win.set_current_page(ui::Page::History);
  win.page_selected(ui::Page::History);
  QTest::qWait(400);
  look(QStringLiteral("history after the operations"));
  shown.push_back({QStringLiteral("history"), win.history_text()});
  // The recycled item has the trash as its destination, and the history names it in words instead
  // of giving a folder path.
  EXPECT_TRUE(win.history_text().contains(QStringLiteral(" → Trash"))) << win.history_text().toStdString();

  // Every page, with its first item chosen and its row menu open.
  for (int page = 0; page <= 12; ++page) {
    win.set_current_page(page);
    win.page_selected(page);
    // A fixed wait, since a page may have no rows at all and there is then no row count to wait
    // for.
    QTest::qWait(400);
    look(QStringLiteral("page %1").arg(page));
    // These pages have been read by the look above; only choosing an item and opening its menu is
    // left out for them, as for a page without rows.
    if (first_row() == nullptr || page == 6 || page == 7 || page == 8) continue;
    std::string first;
    {
      auto state = shell.state();
      // The id is copied into a string because the state it is read from ends with this block.
      if (state && !(*state)->items.empty()) first = std::string((*state)->items.id(0));
    }
    if (!first.empty()) choose(first);
    look(QStringLiteral("page %1 with its first item").arg(page));
    // Choosing an item may rebuild the list's rows: the row is looked up again.
    QQuickItem* row = first_row();
    if (row == nullptr) continue;
    right_press(row);
    look(QStringLiteral("page %1 row menu").arg(page));
    QTest::keyClick(&view, Qt::Key_Escape);
  }

  // Every dialog.
  win.set_about_open(true);
  look(QStringLiteral("about"));
  // Each dialog is closed before the next one opens, so the texts collected under a label belong
  // to that dialog.
  win.set_about_open(false);
  win.set_issues_open(true);
  look(QStringLiteral("issues"));
  win.set_issues_open(false);
  win.edit_launcher(QString());
  look(QStringLiteral("launcher editor"));
  win.set_launcher_dialog_open(false);
  win.set_current_page(ui::Page::Worlds);
  win.page_selected(ui::Page::Worlds);
  settle();
  // The binding dialog is opened for the chosen item, so the world is selected again after the
  // tour through the pages.
  choose(world_id);
  settle();
  win.open_binding_dialog();
  look(QStringLiteral("binding dialog"));
  win.set_binding_dialog_open(false);
  for (int action = 0; action <= 5; ++action) {
    // The world is chosen anew for each action, so that every dialog opens on the same target
    // whatever the previous one left selected.
    choose(world_id);
    settle();
    win.open_operation_dialog(action, true);
    look(QStringLiteral("operation dialog %1").arg(action));
    win.cancel_or_close_operation();
  }
  win.set_current_page(ui::Page::History);
  win.page_selected(ui::Page::History);
  QTest::qWait(400);
  look(QStringLiteral("history after the backup"));
  // The backup was the first operation; finding it here shows that the later ones did not push it
  // out of the history text.
  EXPECT_TRUE(win.history_text().contains(QStringLiteral(" · Backup · Completed"))) << win.history_text().toStdString();
  shown.push_back({QStringLiteral("history text"), win.history_text()});
  win.set_current_page(ui::Page::Duplicates);
  win.page_selected(ui::Page::Duplicates);
  // A group of equal files needs at least two rows. The search ran near the start, so this also
  // shows that its result survives the operations in between.
  ASSERT_TRUE(QTest::qWaitFor([&] { return win.item_rows()->rowCount() >= 2; }, kWait)) << "the two equal files";
  look(QStringLiteral("duplicate candidates"));

  expect_no_chinese(shown);
  // Guards against an empty pass: had the collector found nothing, there would be no offenders
  // either and the check above would succeed.
  EXPECT_GT(shown.size(), 500u) << "the sweep saw the window";
}

// A launcher that exits at once, a bound launch script that exits at once and a refused Windows batch
// script: every text they leave on show is English.
TEST_F(EnglishSweep, LaunchersAndScriptsThatFailAtOnceReportInEnglish) {
  // Links in the temp path are resolved first, so the launcher and script paths entered in the
  // dialogs contain none.
  const fs::path base = fs::canonical(temp_.path());
  const auto executable = [&](const fs::path& file, const std::string& text) {
    write(file, text);
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
    return file;
  };
  // The file is named .exe but starts with "#!", and Linux goes by that line, so it runs as a
  // shell script and ends with code 3.
  const fs::path launcher = executable(base / "PCL/PCL.exe", "#!/bin/sh\nexit 3\n");
  const fs::path script = executable(base / "scripts/start.sh", "#!/bin/sh\nexit 5\n");
  // It is made executable like the others, so its refusal is due to its kind and not to a missing
  // permission.
  const fs::path batch = executable(base / "scripts/run.bat", "@echo off\r\nexit /b 1\r\n");

  RunningShell shell(index_path);
  ASSERT_TRUE(shell.ok());
  MainWindow& win = shell.win();
  QQuickWindow& view = *qobject_cast<QQuickWindow*>(shell.item("keyScope")->window());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !win.busy() && win.status_text().startsWith(QStringLiteral("扫描完成")); }, kWait))
      << win.status_text().toStdString();
  // As in the sweep above, the switch follows the first scan, whose final status is awaited in
  // Chinese.
  win.text_global().set_english(true);
  win.appearance_changed();
  settle();

  std::vector<Shown> shown;
  std::vector<QString> statuses;
  QObject listener;  // ends the connection before the list goes
  QObject::connect(&win, &MainWindow::status_text_changed, &listener, [&] { statuses.push_back(win.status_text()); });
  const auto look = [&](const QString& where) {
    settle();
    view.grabWindow();
    collect(view.contentItem(), where, shown);
    // Besides the visible items this records the statuses since the last clear, the issue list,
    // the launcher state and the binding message, so these texts are checked even when no visible
    // item shows them at that moment. A status may be recorded at several looks, which does not
    // change the verdict.
    for (const QString& status : statuses) shown.push_back({where + QStringLiteral(" status line"), status});
    shown.push_back({where + QStringLiteral(" issues"), win.issues_text()});
    shown.push_back(
        {where + QStringLiteral(" launcher state"), win.launcher_status_title() + u'\n' + win.launcher_status_text()});
    shown.push_back({where + QStringLiteral(" binding message"), win.binding_message()});
  };
  const auto status_seen = [&](const QString& text) {
    return std::any_of(statuses.begin(), statuses.end(), [&](const QString& s) { return s.contains(text); });
  };
  // Used in failure messages, where the whole run of statuses tells more than the last one.
  const auto all_statuses = [&] { return QStringList(statuses.begin(), statuses.end()).join(u'\n').toStdString(); };

  // The launcher, registered in its dialog for the game folder.
  win.set_current_page(ui::Page::Settings);
  win.page_selected(ui::Page::Settings);
  settle();
  win.edit_launcher(QString());
  settle();
  win.set_launcher_edit_kind(0);
  win.set_launcher_edit_path(QString::fromStdString(launcher.string()));
  win.set_launcher_edit_working_dir(QString::fromStdString(launcher.parent_path().string()));
  // Two sources were saved in SetUp but only one is a root, so index 0 below can mean nothing but
  // the game folder.
  ASSERT_EQ(win.launcher_root_options().size(), 1) << "the game folder is the one root";
  win.set_launcher_edit_root_index(0);
  look(QStringLiteral("launcher editor"));
  win.save_launcher();
  // The dialog closing is the sign that the launcher was saved; on failure the statuses are
  // printed to tell why it stayed open.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !win.launcher_dialog_open(); }, kWait)) << all_statuses();
  look(QStringLiteral("saved launcher"));

  // The world, chosen in its list; the launcher starts and exits with code 3.
  win.set_current_page(ui::Page::Worlds);
  win.page_selected(ui::Page::Worlds);
  std::string world_id;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Reads a fresh state on each try, as the rows may still belong to the previous page. The
        // predicate also stores the id, so the wait ends exactly when there is one to use.
        auto state = shell.state();
        if (!state) return false;
        for (const records::Item& item : (*state)->items.to_items()) {
          if (item.folder == "Forceblend") world_id = item.id;
        }
        return !world_id.empty();
      },
      kWait));
  win.set_selected_launcher_index(0);
  win.launcher_choice_changed();
  win.set_target_item_id(QString::fromStdString(world_id));
  win.select_item(QString::fromStdString(world_id));
  settle();
  // Checked before the start, so a launcher that cannot be opened fails here with its stated
  // reason and not after a full wait for an exit that cannot come.
  ASSERT_TRUE(win.can_open_launcher()) << win.launcher_status_title().toStdString() << ": "
                                       << win.launcher_status_text().toStdString();
  statuses.clear();
  win.open_launcher();
  // The exit code 3 comes from the launcher script written above. The message is looked for among
  // all the statuses since the clear, as a later one may have taken its place on the line.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !win.busy() && status_seen(QStringLiteral("Launcher exited immediately, code 3.")); },
                      kWait))
      << all_statuses();
  look(QStringLiteral("launcher that exited at once"));

  // A Windows batch script is refused when bound; a shell script is bound and exits with code 5.
  win.open_binding_dialog();
  ASSERT_TRUE(win.binding_dialog_open());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QString m = win.binding_message();
        // The dialog checks the item in the background. The progress message is recognised in both
        // languages, so the wait ends on the result and not on the notice that the check is
        // running.
        return !m.isEmpty() && !m.startsWith(QStringLiteral("Checking")) && !m.startsWith(QStringLiteral("正在检查"));
      },
      kWait))
      << win.binding_message().toStdString();
  // The version 1.9 of the game folder itself.
  const auto pick = [](const QStringList& options, const QString& ending) {
    // The options carry a label in front of the path, so they are matched by their ending. A miss
    // is recorded as a failure together with the full list, and index 0 is returned.
    const auto found = std::find_if(options.begin(), options.end(), [&](const QString& o) { return o.endsWith(ending); });
    EXPECT_NE(found, options.end()) << ending.toStdString() << " in\n" << options.join(u'\n').toStdString();
    return found == options.end() ? 0 : static_cast<int>(found - options.begin());
  };
  win.set_binding_target_index(
      pick(win.binding_target_options(), QString::fromStdString((game / "versions/1.9").string())));
  // The separator in front of the path makes the match cover the whole path of the option, not the
  // tail of a longer one.
  win.set_binding_game_dir_index(
      pick(win.binding_game_dir_options(), QStringLiteral(" · ") + QString::fromStdString(game.string())));
  look(QStringLiteral("binding dialog"));
  win.set_binding_working_dir(QString::fromStdString(script.parent_path().string()));
  win.set_binding_script_path(QString::fromStdString(batch.string()));
  statuses.clear();
  win.save_binding();
  // The expected text includes the full path, so the refusal has to name the very file that was
  // entered.
  const QString refused = QStringLiteral("This is a Windows batch script and cannot run on Linux: ") +
                          QString::fromStdString(batch.string());
  ASSERT_TRUE(QTest::qWaitFor([&] { return status_seen(refused); }, kWait)) << all_statuses();
  look(QStringLiteral("refused batch script"));
  EXPECT_TRUE(win.binding_dialog_open()) << "a refused binding leaves the dialog open";
  // Only the script path is replaced; the target, game folder and working folder chosen above stay
  // in the open dialog and are used again.
  win.set_binding_script_path(QString::fromStdString(script.string()));
  statuses.clear();
  win.save_binding();
  // Here the dialog closes, in contrast to the refusal, which left it open.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !win.binding_dialog_open(); }, kWait)) << all_statuses();
  look(QStringLiteral("bound script"));
  settle();
  ASSERT_TRUE(win.can_run_linked_script()) << win.launcher_status_title().toStdString();
  statuses.clear();
  win.run_linked_script();
  // The script ran and returned 5, so what is reported is its own exit code and not a failure to
  // start it.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !win.busy() && status_seen(QStringLiteral("Launch script exited unsuccessfully: 5")); }, kWait))
      << all_statuses();
  look(QStringLiteral("script that exited at once"));
  win.set_issues_open(true);
  look(QStringLiteral("issues"));
  win.set_issues_open(false);

  // Judged after the last step, so the texts of the launcher, the refusal, the script and the
  // issue list all come into one report.
  expect_no_chinese(shown);
}

}  // namespace
}  // namespace larkspan::ui::shell
