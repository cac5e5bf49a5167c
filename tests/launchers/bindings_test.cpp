/*
 * Covers the life of a binding between an item, a launcher and a version. bind_manually builds a
 * LaunchMapping from the user's choices or refuses them, validate_binding checks a stored mapping
 * again against the current records and the disk, and find_binding picks the mapping for an item
 * and launcher out of a list. The validation tests start from a mapping that bind_manually built,
 * then change one thing at a time.
 */
#include "launchers/bindings.hpp"

#include <gtest/gtest.h>

#include "launcher_fixtures.hpp"
#include "support/error_texts.hpp"

namespace larkspan::launchers {
namespace {

using records::Item;
using records::ItemKind;
using records::LaunchMapping;
using testing::LauncherLayout;
using testing::make_item;
namespace fs = std::filesystem;

using testing::message_of;

TEST(BindManually, BuildsTheBindingFromTheUsersChoices) {
  LauncherLayout layout;
  Item subject = layout.custom_instance_item();
  // The chosen directory written with repeated separators and "." still names the same place.
  const fs::path chosen = layout.base / "games//./modded";
  Result<LaunchMapping> mapping = bind_manually(subject, layout.pcl2(), layout.shared_version_item(), chosen);
  ASSERT_TRUE(mapping.ok()) << mapping.error().chain();
  // The whole record is compared, so the game directory must be stored in its cleaned form:
  // "games//./modded" becomes "games/modded" under the layout's base.
  EXPECT_EQ(*mapping, (LaunchMapping{subject.id, "launcher-1", layout.root, layout.custom_game_dir, "1.20.1-forge",
                                     layout.shared_version, "用户手动关联", std::nullopt}));
}

TEST(BindManually, ChecksRunInOrder) {
  LauncherLayout layout;
  const fs::path a_file = testing::make_executable(layout.base / "games" / "file", "x");
  Item subject = layout.custom_instance_item();
  Item other_root_version = make_item(ItemKind::Version, layout.other_root, layout.other_version, std::nullopt,
                                      "1.20.1-forge");
  Item version_without_id = make_item(ItemKind::Version, layout.root, layout.shared_version);
  // Without a game directory of its own the subject accepts the chosen one, which lets the check
  // of the version's isolated directory be reached.
  Item subject_without_dir = make_item(ItemKind::Version, layout.root, layout.shared_version, std::nullopt,
                                       "1.20.1-forge");
  // This launcher serves two rows. With the version from the other root, launcher and version
  // agree and the subject is the odd one out; with the shared version, subject and version agree
  // and the launcher is refused at the end.
  records::LauncherInstallation foreign = layout.pcl2();
  foreign.root = layout.other_root;
  foreign.id = "launcher-other";

  struct Case {
    const char* what;
    Item subject;
    records::LauncherInstallation installation;
    Item version;
    fs::path chosen;
    std::string expected;
  } cases[] = {
      {"missing directory", subject, layout.pcl2(), layout.shared_version_item(), layout.base / "gone",
       "路径不可访问：" + (layout.base / "gone").string() + ": No such file or directory (os error 2)"},
      {"file as directory", subject, layout.pcl2(), layout.shared_version_item(), a_file, "游戏目录不可用"},
      {"subject's own directory differs", subject, layout.pcl2(), layout.shared_version_item(), layout.root,
       "所选条目的实际游戏目录不能更改为另一个目录"},
      // The roots are compared before anything about the launcher.
      {"version of another root", subject, foreign, other_root_version, layout.custom_game_dir,
       "所选条目与目标版本来自不同根目录"},
      {"isolated version elsewhere", subject_without_dir, layout.pcl2(), layout.isolated_version_item(),
       layout.custom_game_dir, "目标版本的独立游戏目录与所选条目不同"},
      {"version without id", subject, layout.pcl2(), version_without_id, layout.custom_game_dir,
       "版本 JSON 缺少 id，不能猜测"},
      // Finally the new binding itself is checked against the launcher.
      {"launcher of another root", subject, foreign, layout.shared_version_item(), layout.custom_game_dir,
       "启动器、映射和版本属于不同的 Minecraft 根目录"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(message_of(bind_manually(c.subject, c.installation, c.version, c.chosen)), c.expected) << c.what;
  }
  // An isolated version in its own folder binds.
  Item isolated = layout.isolated_version_item();
  // The same item is both subject and version, so the chosen folder has to pass the directory
  // rules of both.
  EXPECT_EQ(message_of(bind_manually(isolated, layout.pcl2(), isolated, layout.isolated_version)), "ok");
}

// The members are initialised in the order they are declared, and mapping is built from layout and
// version, so it must stay last. GoogleTest makes a new fixture for each test, so moved or deleted
// folders do not carry over.
class ValidateBinding : public ::testing::Test {
 protected:
  LauncherLayout layout;
  Item version = layout.shared_version_item();
  LaunchMapping mapping = *bind_manually(layout.custom_instance_item(), layout.pcl2(), version, layout.custom_game_dir);
};

TEST_F(ValidateBinding, AcceptsWhatBindManuallyBuilt) {
  EXPECT_EQ(message_of(validate_binding(mapping, layout.pcl2(), version)), "ok");
}

TEST_F(ValidateBinding, RefusesWhatChangedSince) {
  const std::string kStale = "映射中的实例 ID 或真实版本路径已经失效";
  const std::string kRoots = "启动器、映射和版本属于不同的 Minecraft 根目录";

  records::LauncherInstallation other_id = layout.pcl2();
  other_id.id = "launcher-2";
  records::LauncherInstallation moved_root = layout.pcl2();
  moved_root.root = layout.other_root;
  Item version_of_other_root = version;
  version_of_other_root.root = layout.other_root;
  Item instance_kind = version;
  instance_kind.kind = ItemKind::Instance;
  // Only the case of one letter differs from "1.20.1-forge", which is enough to refuse: ids are
  // compared exactly, and so is the folder name further down.
  Item renamed_id = version;
  renamed_id.version_id = "1.20.1-Forge";
  Item no_id = version;
  no_id.version_id.reset();
  Item other_case_path = version;
  other_case_path.path = layout.root / "versions" / "1.20.1-FORGE";
  Item messy_separators = version;
  messy_separators.path = fs::path(layout.root.string() + "//versions/./1.20.1-forge/");
  Item vanished = version;
  // The folder is moved away before the table runs. The rows that expect another message therefore
  // also prove that those checks come before the look at the disk, since otherwise they would
  // report an inaccessible path. Only the version with messy separators gets that far, and its
  // error shows the cleaned path.
  fs::rename(layout.shared_version, layout.base / "moved");
  Item game_dir_changed = version;
  game_dir_changed.game_dir = layout.root;

  struct Case {
    const char* what;
    records::LauncherInstallation installation;
    Item version;
    std::string expected;
  } cases[] = {
      {"other launcher id", other_id, version, "映射与启动器安装 ID 不一致"},
      {"launcher given another root", moved_root, version, kRoots},
      {"version of another root", layout.pcl2(), version_of_other_root, kRoots},
      {"not a version", layout.pcl2(), instance_kind, kStale},
      {"version id in other case", layout.pcl2(), renamed_id, kStale},
      {"version without id", layout.pcl2(), no_id, kStale},
      {"version folder in other case", layout.pcl2(), other_case_path, kStale},
      // Separators do not matter to the path comparison; the folder is then looked at on disk.
      {"version folder gone", layout.pcl2(), messy_separators,
       "路径不可访问：" + layout.shared_version.string() + ": No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(message_of(validate_binding(mapping, c.installation, c.version)), c.expected) << c.what;
  }

  // With the folder back, the same messy path passes, so the missing folder was the only reason
  // for the refusal above.
  fs::rename(layout.base / "moved", layout.shared_version);
  EXPECT_EQ(message_of(validate_binding(mapping, layout.pcl2(), messy_separators)), "ok");
  EXPECT_EQ(message_of(validate_binding(mapping, layout.pcl2(), game_dir_changed)),
            "版本的实际独立游戏目录已改变，原映射失效");

  // This comes last because the checks before it need the directory. Launcher and version are
  // unchanged here, so the refusal comes from the game directory stored in the mapping, which must
  // still exist on disk. fs::remove is not recursive and would throw if the folder held anything.
  fs::remove(layout.custom_game_dir);
  EXPECT_EQ(message_of(validate_binding(mapping, layout.pcl2(), version)),
            "路径不可访问：" + layout.custom_game_dir.string() + ": No such file or directory (os error 2)");
}

TEST(FindBinding, ItemsOwnIdFirstThenItsGameDirectoryAsInstanceThenAsVersion) {
  const fs::path game_dir = "/games/Modded";
  Item version = make_item(ItemKind::Version, "/mc", "/mc/versions/x", game_dir, "x");
  // Fills in just the two fields these cases vary; the others keep their defaults.
  auto mapping = [](std::string subject, std::string launcher) {
    LaunchMapping m;
    m.subject_id = std::move(subject);
    m.launcher_id = std::move(launcher);
    return m;
  };
  const std::string own = version.id;
  const std::string instance = "instance:/games/Modded";
  const std::string as_version = "version:/games/Modded";

  // The kind of key decides before the position in the list. In "own id" the instance key stands
  // at index 0, yet index 1 wins because it holds the item's own id. Position counts only between
  // mappings with the same key.
  struct Case {
    const char* what;
    std::vector<LaunchMapping> mappings;
    std::optional<size_t> expected;  // index into mappings
  } cases[] = {
      {"none", {}, std::nullopt},
      {"own id", {mapping(instance, "L"), mapping(own, "L")}, 1},
      {"instance key", {mapping(as_version, "L"), mapping(instance, "L")}, 1},
      {"version key", {mapping(as_version, "L")}, 0},
      {"first of equals", {mapping(instance, "L"), mapping(instance, "L")}, 0},
      {"other launcher only", {mapping(own, "M"), mapping(instance, "M")}, std::nullopt},
      {"launcher id exact", {mapping(own, "l")}, std::nullopt},
      {"key is case-sensitive", {mapping("instance:/games/modded", "L")}, std::nullopt},
  };
  for (const Case& c : cases) {
    const LaunchMapping* found = find_binding(c.mappings, version, "L");
    if (!c.expected) {
      EXPECT_EQ(found, nullptr) << c.what;
    } else {
      // The result points into the caller's vector and is compared by address, the one way to tell
      // the two equal mappings of "first of equals" apart. It stays valid only while that vector
      // is left unchanged.
      EXPECT_EQ(found, &c.mappings[*c.expected]) << c.what;
    }
  }

  // Without a game directory only the item's own id counts.
  Item world = make_item(ItemKind::World, "/mc", "/mc/saves/w");
  // These bare prefixes are the keys that would result if a missing game directory were treated as
  // an empty path, so a match here would bind unrelated items.
  std::vector<LaunchMapping> mappings{mapping("instance:", "L"), mapping("version:", "L")};
  EXPECT_EQ(find_binding(mappings, world, "L"), nullptr);
}

}  // namespace
}  // namespace larkspan::launchers
