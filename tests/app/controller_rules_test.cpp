// The small rules of the controller: exit texts, dialog actions, watcher batches and binding lookup.
#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "app/controller_handlers.hpp"
#include "app/controller_watch.hpp"
#include "app/find_binding.hpp"

namespace larkspan::app {
namespace {

TEST(ControllerRulesTest, ExitTextsAreTheDecimalCode) {
  EXPECT_EQ(exit_text(1), "1");
  EXPECT_EQ(exit_text(139), "139");
  // Exceeds the signed 32-bit maximum of 2147483647; passed through a signed int it would print as
  // -1073741819.
  EXPECT_EQ(exit_text(3221225477u), "3221225477");
}

TEST(ControllerRulesTest, DialogActionsOutsideZeroToFourAreRestore) {
  EXPECT_EQ(action_from_dialog(0), records::Action::Rename);
  EXPECT_EQ(action_from_dialog(4), records::Action::Recycle);
  // The first number past the range. Together with 9 and -1 it shows that unknown numbers fall
  // back to Restore on both sides instead of being rejected.
  EXPECT_EQ(action_from_dialog(5), records::Action::Restore);
  EXPECT_EQ(action_from_dialog(9), records::Action::Restore);
  EXPECT_EQ(action_from_dialog(-1), records::Action::Restore);
}

TEST(ControllerRulesTest, BatchesNeedAFullRefreshForProfilesAndVersionJson) {
  struct Case {
    const char* path;
    bool full;
  };
  // Names match whatever their case. A JSON file directly in a version's folder counts, but not
  // one deeper down, one with nothing before its extension, or a JAR beside it.
  for (const Case& c : {Case{"/mc/Launcher_Profiles.JSON", true}, Case{"/mc/VERSIONS/1.20/1.20.Json", true},
                        Case{"/mc/versions/1.20/natives/a.json", false}, Case{"/mc/versions/1.20/.json", false},
                        Case{"/mc/mods/a.jar", false}, Case{"/mc/versions/1.20/1.20.jar", false}}) {
    EXPECT_EQ(batch_needs_full_refresh({c.path}), c.full) << c.path;
  }
}

TEST(ControllerRulesTest, BindingLookupPrefersTheItemThenItsInstanceThenItsVersionKey) {
  records::Item item;
  item.id = "world:/mc/saves/a";
  item.game_dir = "/mc/inst";
  auto mapping = [](std::string subject, std::string launcher) {
    records::LaunchMapping m;
    m.subject_id = std::move(subject);
    m.launcher_id = std::move(launcher);
    return m;
  };
  // The version mapping stands before the instance one on purpose of the test: a lookup that took
  // the first match in list order would return it for "l1".
  std::vector<records::LaunchMapping> mappings = {mapping("version:/mc/inst", "l1"), mapping("instance:/mc/inst", "l1"),
                                                  mapping("world:/mc/saves/a", "l2")};
  EXPECT_EQ(find_binding(mappings, item, "l1")->subject_id, "instance:/mc/inst");
  // The launcher must match as well: the item's own mapping belongs to "l2", which is why "l1" had
  // to fall back to the instance.
  EXPECT_EQ(find_binding(mappings, item, "l2")->subject_id, "world:/mc/saves/a");
  EXPECT_FALSE(find_binding(mappings, item, "l3").has_value());
  // Removes the instance mapping, leaving the version key as the last resort for "l1".
  mappings.erase(mappings.begin() + 1);
  EXPECT_EQ(find_binding(mappings, item, "l1")->subject_id, "version:/mc/inst");
  // Instance and version keys are built from the game directory, so without one only the item's
  // own id can match, and that is bound to "l2".
  item.game_dir.reset();
  EXPECT_FALSE(find_binding(mappings, item, "l1").has_value());
}

}  // namespace
}  // namespace larkspan::app
