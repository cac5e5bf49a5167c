// The detail panel's texts: the labelled block with its fall-backs, the offline note and the content
// block; and the launcher state of the selected item for the chosen launcher.
#include <gtest/gtest.h>

#include "shell/item_details.hpp"
#include "window/main_window.hpp"

namespace larkspan::ui::shell {
namespace {

// Checks the texts and flags that fill_item_details and show_launcher_status write to a window.
// The first is handed its item, while the second reads selected_item, the launchers, the mappings
// and the indexed versions from the state, so these must be set before the call. The sample world
// here has a root and an ownership but no game folder, version or size, so a test adds just the
// values it is about. Its id and root also have to agree with the sample binding and the launchers
// for a case to match.
records::Item world() {
  records::Item item;
  item.id = "world:/mc/saves/w";
  item.kind = records::ItemKind::World;
  item.name = "My World";
  item.path = "/mc/saves/w";
  item.root = "/mc";
  item.ownership = "共享目录";
  item.metadata_status = "已读取";
  return item;
}

TEST(ItemDetails, TheTextFallsBackForEveryMissingValueAndNotesAnOfflineSource) {
  MainWindow win;
  UiState state;
  records::Item item = world();
  item.available = false;
  fill_item_details(win, state, item);
  EXPECT_EQ(win.detail_title(), QStringLiteral("My World"));
  EXPECT_EQ(win.detail_text(),
            QStringLiteral(
                "存档\n\n真实路径\n/mc/saves/w\n\n实际游戏目录\n未确认；请手动关联\n\n归属\n共享目录\n\n"
                "版本定义 ID\n未知 / 共享\n\n世界声明的历史版本\n未知\n\n逻辑大小\n待统计\n\n最后游玩\n未知\n"
                "修改时间\n未知\n\n信息来源 / 状态\n已读取\n来源离线：当前显示缓存"));

  // The same item, now with values: the offline line has to go, and the known values replace their
  // fall-backs.
  item.available = true;
  item.game_dir = std::filesystem::path("/mc");
  item.version_id = "1.20.1";
  item.game_version = "1.20";
  item.size = 2048;
  // An unfinished count makes the size a lower bound: 2048 / 1024 gives "≥ 2.0 KiB".
  item.size_complete = false;
  // Metadata that is present but empty is enough to bring up the content block. Its ID, version
  // and description then show fall-backs, while the loader and compatibility lines end after the
  // colon.
  item.content = records::ContentMetadata{};
  item.content->authors = {"a", "b"};
  fill_item_details(win, state, item);
  const QString text = win.detail_text();
  EXPECT_TRUE(text.contains(QStringLiteral("实际游戏目录\n/mc\n\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("版本定义 ID\n1.20.1\n\n世界声明的历史版本\n1.20\n\n逻辑大小\n≥ 2.0 KiB")));
  EXPECT_TRUE(
      text.endsWith(QStringLiteral("信息来源 / 状态\n已读取\n\n内容声明信息\nID：未知\n版本：未知\n描述：未提供\n"
                                   "作者：a、b\nLoader：\n兼容性：")))
      << text.toStdString();
}

TEST(ItemDetails, TheEnglishTextTranslatesLabelsAndFallBacks) {
  MainWindow win;
  // Has to come before the fill, which writes the text in the window's current language.
  win.text_global().set_english(true);
  UiState state;
  fill_item_details(win, state, world());
  const QString text = win.detail_text();
  EXPECT_TRUE(text.startsWith(QStringLiteral("World\n\n"))) << text.toStdString();
  // This label follows the item kind directly in the Chinese text, so a block with only its first
  // line translated fails here.
  EXPECT_FALSE(text.contains(QStringLiteral("真实路径"))) << text.toStdString();
}

// One state of the world and its launcher, with the outcome expected. The field version_indexed
// tells whether the version the binding points to is still among the state's items; without it a
// binding counts as stale. The target is shown even for a binding that can't be used.
struct LauncherCase {
  const char* name;
  const char* launcher_root;
  bool available;
  std::optional<records::LaunchMapping> mapping;
  bool version_indexed;
  const char* status;
  const char* hint;
  bool can_open;
  bool can_run;
  const char* target;
};

// The subject is the id of world(), the launcher is the "L" that the loop below sets up, and the
// path is that of the version item added there. Change one side alone and the cases no longer test
// what their names say. The script holds its file and then its working directory.
records::LaunchMapping binding(bool with_script) {
  records::LaunchMapping m;
  m.subject_id = "world:/mc/saves/w";
  m.launcher_id = "L";
  m.version_id = "1.20.1";
  m.version_path = "/mc/versions/1.20.1";
  if (with_script) m.script = records::LaunchScript{"/mc/run.sh", "/mc"};
  return m;
}

TEST(ItemDetails, TheLauncherStateFollowsRootBindingAndAvailability) {
  // The rows differ by one input where they can: "offline" is the first row with the item
  // unavailable, which keeps the texts but forbids opening. "Other root", "stale binding" and
  // "binding with script" each change one thing in "binding without script": the launcher's root,
  // the indexed version or the script.
  const std::vector<LauncherCase> cases{
      {"shared, no binding", "/mc", true, std::nullopt, false, "可打开启动器",
       "共享目录需手动关联目标版本；在设置关联中可绑定该版本的启动脚本。", true, false, ""},
      {"offline", "/mc", false, std::nullopt, false, "可打开启动器",
       "共享目录需手动关联目标版本；在设置关联中可绑定该版本的启动脚本。", false, false, ""},
      {"other root", "/other", true, binding(false), true, "需要重新关联",
       "所选启动器属于另一个根目录，请切换或重新关联", false, false, "1.20.1"},
      {"stale binding", "/mc", true, binding(false), false, "需要重新关联", "映射目标已经失效，请刷新并重新设置关联",
       false, false, "1.20.1"},
      {"binding without script", "/mc", true, binding(false), true, "可打开启动器",
       "打开 PCL2 后选择：1.20.1\n根目录：/mc\n直接启动需要该版本的脚本，可在“设置关联”中自动识别或手动选择。", true,
       false, "1.20.1"},
      {"binding with script", "/mc", true, binding(true), true, "已关联启动脚本",
       "已绑定启动脚本：/mc/run.sh\n目标版本：1.20.1\n工作目录：/mc", true, true, "1.20.1"},
  };
  for (const LauncherCase& c : cases) {
    MainWindow win;
    UiState state;
    records::LauncherInstallation launcher;
    launcher.id = "L";
    launcher.root = c.launcher_root;
    state.settings.launchers = {launcher};
    if (c.mapping) state.settings.mappings = {*c.mapping};
    if (c.version_indexed) {
      // Starts from world() for its root and then takes the path and version id named in the
      // binding, which keeps the binding valid.
      records::Item version = world();
      version.kind = records::ItemKind::Version;
      version.path = "/mc/versions/1.20.1";
      version.version_id = "1.20.1";
      state.version_items = {version};
    }
    records::Item item = world();
    item.available = c.available;
    state.selected_item = item;
    // Raised beforehand, so the five rows that expect false show that the call clears the flag and
    // does not merely leave it alone.
    win.set_can_run_linked_script(true);
    show_launcher_status(win, state);
    EXPECT_EQ(win.launcher_status_title(), QString::fromUtf8(c.status)) << c.name;
    EXPECT_EQ(win.launcher_status_text(), QString::fromUtf8(c.hint)) << c.name;
    EXPECT_EQ(win.can_open_launcher(), c.can_open) << c.name;
    EXPECT_EQ(win.can_run_linked_script(), c.can_run) << c.name;
    EXPECT_EQ(win.binding_target_text(), QString::fromUtf8(c.target)) << c.name;
  }
}

TEST(ItemDetails, WithoutALauncherTheStatusSaysSoAndNothingCanBeOpened) {
  MainWindow win;
  UiState state;
  state.selected_item = world();
  // Left-overs of an earlier item: with no launcher set, both this flag and the target text must
  // be overwritten.
  win.set_can_open_launcher(true);
  win.set_binding_target_text(QStringLiteral("old"));
  show_launcher_status(win, state);
  EXPECT_EQ(win.launcher_status_title(), QStringLiteral("未关联启动器"));
  EXPECT_EQ(win.launcher_status_text(), QStringLiteral("在设置中添加 PCL2 / PCL CE / HMCL 安装文件"));
  EXPECT_FALSE(win.can_open_launcher());
  EXPECT_TRUE(win.binding_target_text().isEmpty());

  // Nothing selected: the flags for scripts clear, the rest keeps the last item's values.
  state.selected_item.reset();
  // Raised again so that the clearing shows. The title checked below was written by the call
  // before this one.
  win.set_can_run_linked_script(true);
  show_launcher_status(win, state);
  EXPECT_FALSE(win.can_run_linked_script());
  EXPECT_EQ(win.launcher_status_title(), QStringLiteral("未关联启动器"));
}

}  // namespace
}  // namespace larkspan::ui::shell
