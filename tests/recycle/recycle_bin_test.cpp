#include "recycle/recycle_bin.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "paths/paths.hpp"
#include "platform/fileops_fault.hpp"
#include "recycle/child_process.hpp"
#include "recycle/world_locks.hpp"
#include "support/folder_names.hpp"
#include "support/fuse_disk.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/trash_restore.hpp"

namespace larkspan::recycle {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// Relative path -> contents ("<dir>" for a folder), links and other types marked.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> tree;
  if (fs::is_regular_file(fs::symlink_status(root))) {
    tree[""] = read_file(root);
    return tree;
  }
  tree[""] = "<dir>";
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(entry.path(), root).string();
    const fs::file_status st = entry.symlink_status();
    if (fs::is_directory(st)) {
      tree[rel] = "<dir>";
    } else if (fs::is_regular_file(st)) {
      tree[rel] = read_file(entry.path());
    } else {
      tree[rel] = "<other>";
    }
  }
  return tree;
}

std::string local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// The names in a folder the bin may not have made yet: none when it is missing.
std::vector<std::string> names_in(const fs::path& dir) {
  return fs::exists(dir) ? testing::names_in(dir) : std::vector<std::string>{};
}

class RecycleBinTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::fault_reset(); }

  platform::TrashPlaces places() const { return platform::TrashPlaces{temp_.path() / "data", ::getuid()}; }
  fs::path trash() const { return temp_.path() / "data" / "Trash"; }

  Result<platform::TrashedItem> recycle(const fs::path& path) { return move_to_recycle_bin(path, cancel_, places()); }

  testing::TempDir temp_;
  std::atomic<bool> cancel_{false};
};

TEST_F(RecycleBinTest, FileGoesIntoTheHomeTrashWithItsRestoreInformation) {
  const fs::path item = temp_.write("game/resourcepacks/Faithful 32x.zip", std::string("PK\x03\x04\0\xff", 6));
  const std::string before = local_now();
  Result<platform::TrashedItem> moved = recycle(item);
  const std::string after = local_now();
  ASSERT_TRUE(moved) << moved.error().chain();

  EXPECT_FALSE(fs::exists(fs::symlink_status(item)));
  EXPECT_EQ(moved->files_path, trash() / "files" / "Faithful 32x.zip");
  EXPECT_EQ(moved->info_path, trash() / "info" / "Faithful 32x.zip.trashinfo");
  EXPECT_EQ(read_file(moved->files_path), std::string("PK\x03\x04\0\xff", 6));
  EXPECT_FALSE(moved->unflushed.has_value());

  const std::string info = read_file(moved->info_path);
  const std::string head = "[Trash Info]\nPath=" + platform::percent_encode_path(item.native()) + "\nDeletionDate=";
  ASSERT_EQ(info.substr(0, head.size()), head);
  const std::string date = info.substr(head.size());
  EXPECT_TRUE(date == before + "\n" || date == after + "\n") << date;
  EXPECT_NE(info.find("Faithful%2032x.zip"), std::string::npos);
}

TEST_F(RecycleBinTest, FolderTreeMovesWhole) {
  temp_.write("game/saves/世界 1/level.dat", "level");
  temp_.write("game/saves/世界 1/region/r.0.0.mca", std::string(70000, '\x5a'));
  temp_.mkdir("game/saves/世界 1/empty");
  const fs::path item = temp_.path() / "game/saves/世界 1";
  const auto tree = tree_of(item);

  Result<platform::TrashedItem> moved = recycle(item);
  ASSERT_TRUE(moved) << moved.error().chain();
  EXPECT_FALSE(fs::exists(fs::symlink_status(item)));
  EXPECT_EQ(tree_of(moved->files_path), tree);
  const std::string info = read_file(moved->info_path);
  EXPECT_NE(info.find("/game/saves/%E4%B8%96%E7%95%8C%201\n"), std::string::npos) << info;
}

TEST_F(RecycleBinTest, WorldGoesToTheTrashWhileItsLockIsHeld) {
  temp_.write("game/saves/Locked/level.dat", "level");
  temp_.write("game/saves/Locked/session.lock", "x");
  const fs::path world = temp_.path() / "game/saves/Locked";
  records::Unit unit;
  unit.kind = records::ItemKind::World;
  unit.source = world;
  Result<std::vector<platform::UniqueFd>> locks = operations::lock_worlds({unit});
  ASSERT_TRUE(locks) << locks.error().chain();
  ASSERT_EQ(locks->size(), 1u);

  Result<platform::TrashedItem> moved = recycle(world);
  ASSERT_TRUE(moved) << moved.error().chain();
  // The game still cannot open the world, now in the trash, until the lock is released.
  EXPECT_EQ(testing::foreign_exclusive_probe(moved->files_path / "session.lock"), testing::ProbeResult::Busy);
  locks->clear();
  EXPECT_EQ(testing::foreign_exclusive_probe(moved->files_path / "session.lock"), testing::ProbeResult::Taken);
  EXPECT_EQ(read_file(moved->files_path / "level.dat"), "level");
}

TEST_F(RecycleBinTest, NameClashesGetAnotherNameForBothFiles) {
  const fs::path first = temp_.write("a/pack.zip", "first");
  const fs::path second = temp_.write("b/pack.zip", "second");
  // A stray entry in files/ without information file takes the next name too.
  temp_.write("data/Trash/files/pack.zip.3", "stray");

  Result<platform::TrashedItem> one = recycle(first);
  Result<platform::TrashedItem> two = recycle(second);
  ASSERT_TRUE(one) << one.error().chain();
  ASSERT_TRUE(two) << two.error().chain();
  EXPECT_EQ(two->files_path, trash() / "files" / "pack.zip.2");
  EXPECT_EQ(two->info_path, trash() / "info" / "pack.zip.2.trashinfo");
  EXPECT_EQ(read_file(two->files_path), "second");

  const fs::path third = temp_.write("c/pack.zip", "third");
  Result<platform::TrashedItem> three = recycle(third);
  ASSERT_TRUE(three) << three.error().chain();
  EXPECT_EQ(three->files_path, trash() / "files" / "pack.zip.4");
  EXPECT_EQ(read_file(trash() / "files" / "pack.zip.3"), "stray");
  EXPECT_EQ(names_in(trash() / "info"),
            (std::vector<std::string>{"pack.zip.2.trashinfo", "pack.zip.4.trashinfo", "pack.zip.trashinfo"}));
  EXPECT_NE(read_file(three->info_path).find("/c/pack.zip\n"), std::string::npos);
}

TEST_F(RecycleBinTest, LongNamesAreShortenedToFitTheInformationFile) {
  std::string name = std::string(240, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";  // 250 bytes
  const fs::path item = temp_.write(fs::path("long") / name, "long");
  Result<platform::TrashedItem> moved = recycle(item);
  ASSERT_TRUE(moved) << moved.error().chain();
  const std::string stored = moved->files_path.filename();
  EXPECT_EQ(stored, std::string(240, 'x') + "\xC3\xA9\xC3\xA9");  // never a broken sequence
  EXPECT_EQ(moved->info_path.filename().native(), stored + ".trashinfo");
  EXPECT_EQ(read_file(moved->files_path), "long");
}

TEST_F(RecycleBinTest, FailedRenameKeepsTheItemAndWithdrawsTheInformation) {
  const fs::path item = temp_.write("game/mods/mod.jar", "jar-bytes");
  platform::fault_arm(platform::FaultStep::Trash, 1);
  Result<platform::TrashedItem> moved = recycle(item);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().message(), "回收站操作未完成；请检查原路径，未执行永久删除");
  EXPECT_NE(moved.error().cause(), nullptr);
  EXPECT_EQ(read_file(item), "jar-bytes");
  EXPECT_TRUE(names_in(trash() / "info").empty());
  EXPECT_TRUE(names_in(trash() / "files").empty());

  // A rename the system itself refuses: a folder cannot go into a trash that lies inside it.
  platform::fault_reset();
  temp_.write("data/keep.txt", "keep");
  const auto tree = tree_of(temp_.path() / "data");
  Result<platform::TrashedItem> inside = recycle(temp_.path() / "data");
  ASSERT_FALSE(inside);
  EXPECT_EQ(inside.error().message(), "回收站操作未完成；请检查原路径，未执行永久删除");
  EXPECT_EQ(tree_of(temp_.path() / "data"), tree);
}

// The three lines of a complete information file.
bool complete_info(const std::string& text) {
  const size_t date = text.find("\nDeletionDate=");
  return text.starts_with("[Trash Info]\nPath=/") && date != std::string::npos && text.ends_with("\n") &&
         std::count(text.begin(), text.end(), '\n') == 3 && text.size() > date + 15;
}

// A kill at any point of a recycle leaves no empty information file and nothing but information
// files in info/; the tidy-up (at start-up, before the history is read, or by the next recycle)
// removes what the killed one left: no information file of ours without its item, no temporary
// file. The item is in place or in the trash with its information, never lost.
TEST_F(RecycleBinTest, AKillAtAnyStepLeavesNoBrokenOrPhantomEntry) {
  struct StopPoint {
    const char* name;
    platform::FaultStep step;
    uint64_t n;
  };
  const std::vector<StopPoint> points = {
      {"writing the information", platform::FaultStep::Write, 1},
      {"flushing the information", platform::FaultStep::Flush, 1},
      {"flushing the information folder", platform::FaultStep::Flush, 2},
      {"moving the item", platform::FaultStep::Trash, 1},
      {"flushing the trash", platform::FaultStep::Flush, 3},
      {"flushing the item's folder", platform::FaultStep::Flush, 4},
      {"after the move", platform::FaultStep::Flush, 5},
  };
  for (size_t i = 0; i < points.size(); ++i) {
    const StopPoint& point = points[i];
    SCOPED_TRACE(point.name);
    const fs::path data = temp_.path() / ("home" + std::to_string(i));
    const platform::TrashPlaces own{data, ::getuid()};
    const fs::path item = temp_.write("game" + std::to_string(i) + "/mods/mod.jar", "jar");
    const int status = testing::run_in_child([&] {
      platform::fault_arm_exit(point.step, point.n);
      (void)move_to_recycle_bin(item, cancel_, own);
    });
    EXPECT_EQ(status, platform::kFaultExitStatus) << "the stop point was never reached";
    const fs::path info = data / "Trash" / "info";
    for (const std::string& name : names_in(info)) {
      EXPECT_TRUE(name.ends_with(".trashinfo")) << "another trash client would warn of " << name;
      if (name.ends_with(".trashinfo")) {
        EXPECT_TRUE(complete_info(read_file(info / name))) << name;
      }
    }
    const auto tidied = [&] {
      for (const std::string& name : names_in(data / "Trash")) EXPECT_FALSE(name.starts_with(".larkspan-")) << name;
      for (const std::string& name : names_in(info)) {
        EXPECT_FALSE(name.starts_with(".larkspan-")) << name;
        if (!name.ends_with(".trashinfo")) continue;
        const std::string base = name.substr(0, name.size() - std::string(".trashinfo").size());
        EXPECT_TRUE(fs::exists(fs::symlink_status(data / "Trash" / "files" / base))) << "phantom " << name;
      }
    };
    if (i % 2 == 0) {
      tidy_recycle_leftovers({item.parent_path()}, own);
      tidied();
    }

    const fs::path other = temp_.write("game" + std::to_string(i) + "/mods/other.jar", "other");
    Result<platform::TrashedItem> next = move_to_recycle_bin(other, cancel_, own);
    ASSERT_TRUE(next) << next.error().chain();
    tidied();
    if (!fs::exists(fs::symlink_status(item))) {
      EXPECT_EQ(read_file(data / "Trash" / "files" / "mod.jar"), "jar");
      EXPECT_TRUE(complete_info(read_file(info / "mod.jar.trashinfo")));
    } else {
      EXPECT_EQ(read_file(item), "jar");
    }
  }
}

// Tidying touches only what it can prove ours and dead: an information file without its item that
// another program wrote stays, and so does the temporary file of a run still in progress (it holds a
// lock on it) with the information linked to it, until that run is gone.
TEST_F(RecycleBinTest, TidyingLeavesAloneWhatItCannotProveALeftover) {
  temp_.write("data/Trash/info/foreign.jar.trashinfo",
              "[Trash Info]\nPath=/x/foreign.jar\nDeletionDate=2020-01-01T00:00:00\n");
  const fs::path live = temp_.write("data/Trash/info/.larkspan-live",
                                    "[Trash Info]\nPath=/x/live.jar\nDeletionDate=2020-01-01T00:00:00\n");
  fs::create_hard_link(live, trash() / "info" / "live.jar.trashinfo");
  platform::UniqueFd held(::open(live.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);

  ASSERT_TRUE(recycle(temp_.write("game/a.jar", "a")));
  EXPECT_EQ(names_in(trash() / "info"), (std::vector<std::string>{".larkspan-live", "a.jar.trashinfo",
                                                                  "foreign.jar.trashinfo", "live.jar.trashinfo"}));
  held.reset();
  ASSERT_TRUE(recycle(temp_.write("game/b.jar", "b")));
  EXPECT_EQ(names_in(trash() / "info"),
            (std::vector<std::string>{"a.jar.trashinfo", "b.jar.trashinfo", "foreign.jar.trashinfo"}));
}

// Once the item is in the trash the recycle is done; a flush that fails afterwards comes with it as a
// note that says the item is safe and names the folder that may not be on disk.
TEST_F(RecycleBinTest, AFlushFailingAfterTheMoveIsANoteOfADoneRecycle) {
  // Flushes: the information, the info folder, then after the move the trash's files folder, the
  // item's own folder and the info folder again.
  const std::pair<uint64_t, fs::path> flushes[] = {{3, trash() / "files"},
                                                   {4, temp_.path() / "game" / "mods"},
                                                   {5, trash() / "info"}};
  for (const auto& [n, folder] : flushes) {
    SCOPED_TRACE(n);
    const fs::path item = temp_.write("game/mods/mod" + std::to_string(n) + ".jar", "jar-bytes");
    platform::fault_arm(platform::FaultStep::Flush, n);
    Result<platform::TrashedItem> moved = recycle(item);
    platform::fault_reset();
    ASSERT_TRUE(moved) << moved.error().chain();
    ASSERT_TRUE(moved->unflushed.has_value());
    EXPECT_EQ(moved->unflushed->chain(),
              "项目已安全移入回收站；但此目录未能写入磁盘：" + folder.string() + ": Input/output error (os error 5)");
    EXPECT_FALSE(fs::exists(fs::symlink_status(item)));
    EXPECT_EQ(read_file(moved->files_path), "jar-bytes");
    EXPECT_TRUE(complete_info(read_file(moved->info_path)));
  }
}

TEST_F(RecycleBinTest, RefusalsLeaveEverythingInPlace) {
  const fs::path target = temp_.write("game/real.zip", "real");
  const fs::path link = temp_.path() / "game/link.zip";
  fs::create_symlink(target, link);
  const fs::path linked_dir = temp_.path() / "linked";
  fs::create_directory_symlink(temp_.path() / "game", linked_dir);
  const fs::path fifo = temp_.path() / "game/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    const char* name;
    fs::path path;
    bool cancelled;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"link", link, false, "默认不跟随符号链接或重解析点：" + paths::display_text(link)},
      {"link on the way", linked_dir / "real.zip", false,
       "默认不跟随符号链接或重解析点：" + paths::display_text(linked_dir)},
      {"fifo", fifo, false, "此路径不支持本程序的回收站操作，未删除"},
      {"root", "/", false, "此路径不支持本程序的回收站操作，未删除"},
      {"cancelled", target, true, "操作已取消，未删除"},
      {"relative", "game/real.zip", false, "请选择绝对路径：game/real.zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cancel_ = c.cancelled;
    Result<platform::TrashedItem> moved = recycle(c.path);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message(), c.message);
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(target), "real");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_FALSE(fs::exists(trash()));
}

TEST_F(RecycleBinTest, UserTrashComesFromTheEnvironment) {
  const testing::ScopedEnv home("XDG_DATA_HOME", temp_.path() / "xdg");
  const fs::path item = temp_.write("game/shaderpacks/sh.zip", "shader");
  Result<platform::TrashedItem> ok = move_to_recycle_bin(item, cancel_);
  ASSERT_TRUE(ok) << ok.error().chain();
  EXPECT_EQ(read_file(temp_.path() / "xdg/Trash/files/sh.zip"), "shader");
  EXPECT_TRUE(fs::exists(temp_.path() / "xdg/Trash/info/sh.zip.trashinfo"));
}

// The cases below need an item on another file system than the home trash: the child mounts a
// fresh tmpfs in its own mount namespace (skipped where that is not allowed).
class OtherDeviceTest : public RecycleBinTest {
 protected:
  // Runs `body` with a tmpfs mounted at <temp>/mnt; the result "ok" passes.
  void run(const std::function<std::string(const fs::path& top)>& body) {
    const fs::path top = temp_.mkdir("mnt");
    const std::string result = testing::run_in_mount_namespace([&]() -> std::string {
      if (::mount("larkspan-test", top.c_str(), "tmpfs", 0, "mode=0755") != 0) return "unshare: mount failed";
      return body(top);
    });
    if (result.rfind("unshare:", 0) == 0) GTEST_SKIP() << "no private mount namespace here: " << result;
    EXPECT_EQ(result, "ok");
  }
};

std::string check(bool condition, const std::string& what) { return condition ? "" : what + "; "; }

TEST_F(OtherDeviceTest, RefusedWhenNoTrashOnTheItemsDeviceCanBeUsed) {
  run([this](const fs::path& top) -> std::string {
    std::ofstream(top / "item.txt") << "data";
    // .Trash is missing and .Trash-<uid> is taken by a file: no trash can be made on this device.
    std::ofstream(top / (".Trash-" + std::to_string(::getuid()))) << "not a folder";
    Result<platform::TrashedItem> moved = recycle(top / "item.txt");
    if (moved) return "recycled " + moved->files_path.string();
    std::string problems = check(moved.error().message() == "仅 Windows 提供已验证的回收站操作；未执行删除",
                                 "message " + moved.error().chain());
    problems += check(read_file(top / "item.txt") == "data", "item changed");
    problems += check(!fs::exists(trash() / "files"), "home trash used");
    return problems.empty() ? "ok" : problems;
  });
}

TEST_F(OtherDeviceTest, TopDirectoryTrashes) {
  run([this](const fs::path& top) -> std::string {
    const std::string uid = std::to_string(::getuid());
    std::string problems;
    fs::create_directories(top / "saves/W");
    std::ofstream(top / "saves/W/level.dat") << "lvl";

    // A .Trash without the sticky bit is not used; .Trash-<uid> is made with mode 0700.
    fs::create_directory(top / ".Trash");
    Result<platform::TrashedItem> moved = recycle(top / "saves/W");
    if (!moved) return "first: " + moved.error().chain();
    problems += check(moved->files_path == top / (".Trash-" + uid) / "files/W",
                      "first place " + moved->files_path.string());
    struct stat st {};
    ::stat((top / (".Trash-" + uid)).c_str(), &st);
    problems += check((st.st_mode & 0777) == 0700, "mode");
    problems += check(read_file(moved->files_path / "level.dat") == "lvl", "content");
    const std::string info = read_file(moved->info_path);
    problems += check(info.find("\nPath=saves/W\n") != std::string::npos, "relative path: " + info);

    // With the sticky bit, .Trash/<uid> is used.
    ::chmod((top / ".Trash").c_str(), 01777);
    std::ofstream(top / "x y.txt") << "x";
    moved = recycle(top / "x y.txt");
    if (!moved) return problems + "second: " + moved.error().chain();
    problems += check(moved->files_path == top / ".Trash" / uid / "files/x y.txt",
                      "second place " + moved->files_path.string());
    problems += check(read_file(moved->info_path).find("\nPath=x%20y.txt\n") != std::string::npos, "second path");

    // A .Trash that is a link is never followed.
    fs::remove_all(top / ".Trash");
    fs::create_directory(top / "elsewhere");
    ::chmod((top / "elsewhere").c_str(), 01777);
    fs::create_directory_symlink(top / "elsewhere", top / ".Trash");
    std::ofstream(top / "z.txt") << "z";
    moved = recycle(top / "z.txt");
    if (!moved) return problems + "third: " + moved.error().chain();
    problems += check(moved->files_path == top / (".Trash-" + uid) / "files/z.txt", "third place");
    problems += check(fs::is_empty(top / "elsewhere"), "link followed");
    problems += check(!fs::exists(trash()), "home trash made on another device");
    return problems.empty() ? "ok" : problems;
  });
}

// A disk served through FUSE on a block device (NTFS through ntfs-3g, exFAT) is a local disk: its
// items go into <top>/.Trash-<uid>, and the desktop's own trash (trash-cli's trash-restore, which
// reads the trash folder of every mounted volume) lists them in the folder they came from and puts
// them back whole, never over an item that took their place.
class FuseDiskRecycleTest : public RecycleBinTest, public ::testing::WithParamInterface<testing::FuseDisk::Kind> {};

TEST_P(FuseDiskRecycleTest, ItemsGoIntoTheDisksOwnTrashAndComeBackWhole) {
  testing::FuseDisk disk(GetParam());
  if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
  const fs::path top = disk.top();
  const fs::path saves = top / "saves";
  const fs::path own_trash = top / (".Trash-" + std::to_string(::getuid()));
  fs::create_directories(saves / "New World/region");
  std::ofstream(saves / "New World/level.dat", std::ios::binary) << std::string("\x1f\x8b\0level", 8);
  std::ofstream(saves / "New World/region/r.0.0.mca", std::ios::binary) << std::string(9000, 'm');
  std::ofstream(saves / "pack.zip", std::ios::binary) << "PK";
  const std::map<std::string, std::string> world = tree_of(saves / "New World");

  Result<platform::TrashedItem> moved = recycle(saves / "New World");
  ASSERT_TRUE(moved) << moved.error().chain();
  EXPECT_EQ(moved->files_path, own_trash / "files/New World");
  EXPECT_EQ(moved->info_path, own_trash / "info/New World.trashinfo");
  EXPECT_FALSE(fs::exists(saves / "New World"));
  EXPECT_EQ(tree_of(moved->files_path), world);
  EXPECT_NE(read_file(moved->info_path).find("\nPath=saves/New%20World\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(trash())) << "the home trash lies on another device";
  Result<platform::TrashedItem> file = recycle(saves / "pack.zip");
  ASSERT_TRUE(file) << file.error().chain();
  // No draft of ours is left beside the trash's folders.
  EXPECT_EQ(names_in(own_trash), (std::vector<std::string>{"files", "info"}));

  // Everything below needs the desktop's own restore tool.
  {
    const testing::TrashRestoreRun restored = testing::run_trash_restore(saves, saves / "New World");
    if (!restored.started) GTEST_SKIP() << "restoring through trash-restore not checked: " << restored.output;
    ASSERT_GE(restored.chosen, 0) << "trash-restore does not list the world:\n" << restored.output;
    EXPECT_EQ(restored.exit_status, 0) << restored.output;
  }
  EXPECT_EQ(tree_of(saves / "New World"), world);
  EXPECT_FALSE(fs::exists(fs::symlink_status(moved->files_path)));
  EXPECT_FALSE(fs::exists(moved->info_path));

  // Recycled again, and a second world of the same name after it: that one takes another name and
  // the first stays as it is.
  moved = recycle(saves / "New World");
  ASSERT_TRUE(moved) << moved.error().chain();
  EXPECT_EQ(moved->files_path, own_trash / "files/New World");
  fs::create_directories(saves / "New World");
  std::ofstream(saves / "New World/level.dat") << "second";
  Result<platform::TrashedItem> again = recycle(saves / "New World");
  ASSERT_TRUE(again) << again.error().chain();
  EXPECT_EQ(again->files_path, own_trash / "files/New World.2");
  EXPECT_EQ(tree_of(moved->files_path), world);

  // Either listed entry of that name now finds its place taken by a third world: refused, nothing moved.
  fs::create_directories(saves / "New World");
  std::ofstream(saves / "New World/level.dat") << "third";
  const testing::TrashRestoreRun refused = testing::run_trash_restore(saves, saves / "New World");
  ASSERT_GE(refused.chosen, 0) << refused.output;
  EXPECT_NE(refused.exit_status, 0) << refused.output;
  EXPECT_NE(refused.output.find("Refusing to overwrite"), std::string::npos) << refused.output;
  EXPECT_EQ(read_file(saves / "New World/level.dat"), "third");
  EXPECT_EQ(tree_of(moved->files_path), world);
  EXPECT_EQ(read_file(again->files_path / "level.dat"), "second");
  EXPECT_TRUE(fs::exists(moved->info_path));
  EXPECT_TRUE(fs::exists(again->info_path));

  const testing::TrashRestoreRun pack = testing::run_trash_restore(saves, saves / "pack.zip");
  ASSERT_GE(pack.chosen, 0) << pack.output;
  EXPECT_EQ(pack.exit_status, 0) << pack.output;
  EXPECT_EQ(read_file(saves / "pack.zip"), "PK");
  EXPECT_FALSE(fs::exists(file->info_path));
}

INSTANTIATE_TEST_SUITE_P(Disks, FuseDiskRecycleTest,
                         ::testing::Values(testing::FuseDisk::Kind::Ntfs, testing::FuseDisk::Kind::Exfat),
                         [](const ::testing::TestParamInfo<testing::FuseDisk::Kind>& info) {
                           return info.param == testing::FuseDisk::Kind::Ntfs ? std::string("Ntfs")
                                                                              : std::string("Exfat");
                         });

}  // namespace
}  // namespace larkspan::recycle
