// The launcher state and the binding dialog fed the way the window feeds them: the settings, the item
// list and the item's details arrive as the controller's answers, the item is chosen in the list, and
// a stored binding comes back as new settings followed by the launchers' change.
#include "content_fixture.hpp"
#include "settings_fixture.hpp"

namespace larkspan::ui::shell {
namespace {

// Puts the settings handlers on top of the content fixture, so one window holds both the item list
// and the launcher settings. The prepared world lies in version 1.20 under /mc, and the helpers
// feed the list in and filter the script detection requests out of the sent commands.
class ListedBinding : public ContentFixture {
 protected:
  ListedBinding() {
    // The clock is passed as a lambda that reads now_ at each call, so a later change of the
    // fixture's time is seen by the handlers.
    install_settings_handlers(win_, HandlerParts{&win_, &state_, *sender_, cancel_, [this] { return now_; }});
    world_ = test_item("world:/mc/versions/1.20/saves/w", records::ItemKind::World, "/mc/versions/1.20/saves/w",
                       "/mc/versions/1.20");
    world_.name = "w";
    world_.version_id = "1.20";

    settings_.sources = {{"/mc", records::SourceKind::Root, {}}};
    settings_.launchers = {test_launcher("l1", records::LauncherKind::Pcl2, "/bin/pcl.exe"),
                           test_launcher("l2", records::LauncherKind::Hmcl, "/bin/hmcl.jar", "/other")};
    // The default is l2 at index 1 while the world has l1 at index 0, so the chosen index tells
    // which of the two settings won.
    settings_.default_launcher = "l2";
    settings_.instance_defaults = {{world_.id, "l1"}};
  }

  // Takes the whole batch of sent commands and keeps the detection requests; the other kinds are
  // dropped, so a test that needs them has to look before calling this.
  std::vector<app::command::DetectLaunchScript> detections() {
    std::vector<app::command::DetectLaunchScript> found;
    for (app::Command& command : sent()) {
      if (auto* one = std::get_if<app::command::DetectLaunchScript>(&command)) found.push_back(std::move(*one));
    }
    return found;
  }

  void show_index() {
    app::event::ItemList list;
    list.items = {world_};
    // The matching version and the matching instance both stand second, at index 1. A dialog that
    // simply took the first entry would show 0 and fail.
    list.version_items = {test_item("version:/mc/versions/1.19", records::ItemKind::Version, "/mc/versions/1.19"),
                          test_item("version:/mc/versions/1.20", records::ItemKind::Version, "/mc/versions/1.20")};
    list.version_items[0].version_id = "1.19";
    list.version_items[1].version_id = "1.20";
    list.instance_items = {test_item("instance:/mc", records::ItemKind::Instance, "/mc", "/mc"),
                           test_item("instance:/mc/versions/1.20", records::ItemKind::Instance, "/mc/versions/1.20",
                                     "/mc/versions/1.20")};
    // The list carries the generation of the state's current query, marking it as the answer to
    // that query.
    list.generation = state().query_generation;
    send(std::move(list));
    tick();
  }

  records::Item world_;
  // Kept as a member so that a test can change the settings and send them again, as a stored
  // change would come back.
  records::Settings settings_;
};

// Settings and list come first, since choosing the item depends on both. The test then follows one
// world through three stages: chosen without a script, binding dialog opened, and binding stored
// with a script.
TEST_F(ListedBinding, TheChosenItemsLauncherStatePreselectsTheDialogAndFollowsAStoredBinding) {
  send(app::event::SettingsChanged{settings_});
  tick();
  show_index();
  (void)sent();

  // The selection names the item, and the details that follow carry a copy of it; the launcher
  // state is read after the tick that handles them.
  win_.select_item(QString::fromStdString(world_.id));
  send(app::event::ItemDetails{std::nullopt, std::make_unique<records::Item>(world_)});
  tick();
  EXPECT_EQ(win_.selected_launcher_index(), 0) << "the item's own launcher before the default one";
  EXPECT_EQ(win_.launcher_status_title(), QStringLiteral("可打开启动器"));
  EXPECT_EQ(win_.launcher_status_text(),
            QStringLiteral("打开 PCL2 后选择：1.20\n根目录：/mc\n"
                           "直接启动需要该版本的脚本，可在“设置关联”中自动识别或手动选择。"));
  EXPECT_TRUE(win_.can_open_launcher());
  EXPECT_FALSE(win_.can_run_linked_script());

  win_.open_binding_dialog();
  EXPECT_EQ(win_.binding_game_dir_index(), 1) << "the item's game directory";
  EXPECT_EQ(win_.binding_target_index(), 1) << "the listed version with the item's version id";
  // Opening the dialog alone asks for a script once, using the preselected launcher, version and
  // game directory. The version is named by its list id, "version:/mc/versions/1.20", unlike the
  // bare "1.20" in the mapping below.
  auto requests = detections();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].launcher_id, "l1");
  EXPECT_EQ(requests[0].version_id, "version:/mc/versions/1.20");
  EXPECT_EQ(requests[0].game_dir, std::filesystem::path("/mc/versions/1.20"));

  // The controller's answer to a stored binding with a script.
  records::LaunchMapping mapping;
  // The subject is the world's own id, which links this mapping to the chosen item. The script's
  // path and folder reappear in the status text.
  mapping.subject_id = world_.id;
  mapping.launcher_id = "l1";
  mapping.root = "/mc";
  mapping.game_dir = "/mc/versions/1.20";
  mapping.version_id = "1.20";
  mapping.version_path = "/mc/versions/1.20";
  mapping.script = records::LaunchScript{"/s/run.bat", "/s"};
  settings_.mappings = {mapping};
  // The new settings go ahead of the launchers' change, so the refreshed state can already find
  // the mapping. Both are handled before the checks.
  send(app::event::SettingsChanged{settings_});
  send(app::event::LaunchersChanged{});
  tick();
  // The stored binding closes the dialog by itself, keeps l1 chosen and makes the linked script
  // runnable, which it was not before.
  EXPECT_FALSE(win_.binding_dialog_open());
  EXPECT_EQ(win_.selected_launcher_index(), 0);
  EXPECT_EQ(win_.launcher_status_title(), QStringLiteral("已关联启动脚本"));
  EXPECT_EQ(win_.launcher_status_text(), QStringLiteral("已绑定启动脚本：/s/run.bat\n目标版本：1.20\n工作目录：/s"));
  EXPECT_TRUE(win_.can_run_linked_script());
}

}  // namespace
}  // namespace larkspan::ui::shell
