// The launcher commands of the controller: saving installations, refusing payloads out of range, and
// the launched programs it keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "app/controller_fixture.hpp"
#include "app/controller_harness.hpp"
#include "launchers/launcher_fixtures.hpp"

namespace larkspan::app::test {
namespace {

namespace fs = std::filesystem;
using records::LauncherInstallation;
using records::LauncherKind;
using testing::make_executable;

// Tallies by the alternative each event holds, whatever its contents. The pointers lead into the
// harness's event log, a deque that only grows at its end, so they stay valid while later waits
// append to it.
template <class T>
size_t count_events(const std::vector<const Event*>& events) {
  return static_cast<size_t>(
      std::count_if(events.begin(), events.end(), [](const Event* e) { return std::holds_alternative<T>(*e); }));
}

// Saves the installation and returns it as stored, or the failure status.
std::variant<LauncherInstallation, std::string> save(ControllerHarness& h, LauncherInstallation installation) {
  // Marking before the send keeps the answers to an earlier save out of the search below.
  h.mark();
  h.send(command::SaveLauncher{std::move(installation)});
  // Commands pass through one channel in order, so the clipboard's answer marks the point where
  // the save has been dealt with. Without it, a save that answered nothing could only be noticed
  // by running into the full timeout.
  h.send(command::CopyToClipboard{"sync"});
  if (h.wait_status("已复制到剪贴板") == nullptr) return std::string("no answer");
  // The first matching event decides. The clipboard's own status lacks the failure prefix and is
  // passed over.
  for (const Event* e : h.since_mark()) {
    if (const auto* status = std::get_if<event::Status>(e); status && status->text.starts_with("操作失败：")) {
      return status->text;
    }
    // The controller publishes its whole settings, not the one entry, so the last launcher is
    // taken as the one just saved. This holds for new installations, which the callers pass with
    // an empty id; an edit of an earlier entry would need a lookup by id.
    if (const auto* changed = std::get_if<event::SettingsChanged>(e); changed && !changed->settings.launchers.empty()) {
      return changed->settings.launchers.back();
    }
  }
  return std::string("neither saved nor refused");
}

// Saves three installations in turn through one controller. The first two must come back with the
// surrounding blanks gone, the third must be refused because an HMCL JAR has no usable Java once
// its blank text is trimmed.
TEST(ControllerLaunchTest, SaveLauncherTrimsItsPathsAndGuardsJavaOnlyForAnHmclJar) {
  ControllerHarness h(ControllerHarness::Options{.watching = false});
  ASSERT_NE(h.wait_for<event::SettingsChanged>(), nullptr);  // the start's own
  testing::TempDir dir;
  const fs::path base = testing::canonical_temp(dir);
  const fs::path root = dir.mkdir("mc");
  const fs::path pcl = make_executable(base / "PCL" / "PCL.exe", "x");
  const fs::path hmcl = make_executable(base / "HMCL" / "HMCL.jar", "PK");
  // The current Java, reached through a link as systems install it.
  fs::create_directories(base / "bin");
  // The stored Java is later compared with the link's own path. Path equality compares the text,
  // so storing the resolved jdk/bin/java instead would fail the second row.
  fs::create_symlink(make_executable(base / "jdk" / "bin" / "java", "x"), base / "bin" / "java");
  // Blanks of several sorts on both ends: a space and a tab in front, a space and a newline
  // behind.
  auto padded = [](const fs::path& path) { return fs::path(" \t" + path.string() + " \n"); };

  // A row fills either the stored Java or the refusal; an empty refusal means that the save must
  // succeed.
  struct Case {
    const char* what;
    LauncherInstallation given;
    std::optional<fs::path> stored_java;  // when saved
    std::string refusal;                  // when refused
  } cases[] = {
      {"PCL2 with a stale Java text",
       {"", LauncherKind::Pcl2, padded(pcl), padded(pcl.parent_path()), padded(root), fs::path("  relative/stale "), 0},
       fs::path("relative/stale"),
       ""},
      {"HMCL JAR on the linked Java",
       {"", LauncherKind::Hmcl, hmcl, hmcl.parent_path(), root, padded(base / "bin" / "java"), 0},
       base / "bin" / "java",
       ""},
      {"HMCL JAR with a blank Java",
       {"", LauncherKind::Hmcl, hmcl, hmcl.parent_path(), root, fs::path(" \t "), 0},
       std::nullopt,
       "操作失败：HMCL JAR 需要指定启动 HMCL 使用的 java.exe 或 javaw.exe"},
  };
  for (const Case& c : cases) {
    auto answer = save(h, c.given);
    if (!c.refusal.empty()) {
      // The word "saved" stands in when the answer is an installation, so a row accepted by
      // mistake fails with a readable difference instead of an exception from std::get.
      EXPECT_EQ(std::get_if<std::string>(&answer) ? std::get<std::string>(answer) : "saved", c.refusal) << c.what;
      continue;
    }
    const auto* stored = std::get_if<LauncherInstallation>(&answer);
    // The streamed text is evaluated only when the assertion fails, and the answer then holds the
    // string. Calling std::get outside the macro would throw for every saved row.
    ASSERT_NE(stored, nullptr) << c.what << ": " << std::get<std::string>(answer);
    EXPECT_EQ(stored->executable, c.given.kind == LauncherKind::Pcl2 ? pcl : hmcl) << c.what;
    EXPECT_EQ(stored->working_dir, stored->executable.parent_path()) << c.what;
    EXPECT_EQ(stored->root, root) << c.what;
    // For PCL2 a relative Java path to nothing is kept, merely trimmed: "  relative/stale " is
    // stored as "relative/stale".
    EXPECT_EQ(stored->java, c.stored_java) << c.what;
    // The rows give an empty id, so the prefix shows that the controller assigned one.
    EXPECT_TRUE(stored->id.starts_with("launcher-")) << c.what;
  }
}

TEST(ControllerLaunchTest, PayloadsOutOfRangeAreRefusedBeforeAnyDialogOrWrite) {
  ControllerHarness h(ControllerHarness::Options{.watching = false});
  ASSERT_NE(h.wait_for<event::SettingsChanged>(), nullptr);  // the start's own
  testing::TempDir dir;
  const fs::path folder = testing::canonical_temp(dir);
  LauncherInstallation unknown_kind{"", static_cast<LauncherKind>(7), folder, folder, folder, std::nullopt, 0};
  // Besides values just past a range, the rows hold 259 and 257, which cut down to one byte would
  // become 3 and 1. Folder purpose 1 is served further down, so a check made after such a
  // narrowing would let 257 through.
  struct Case {
    Command command;
    std::string refusal;
  } cases[] = {
      {command::AddSource{static_cast<records::SourceKind>(7), std::nullopt}, "操作失败：未知的目录类型：7"},
      {command::SaveLauncher{unknown_kind}, "操作失败：未知的启动器类型：7"},
      {command::PickFile{FilePurpose{5}}, "操作失败：未知的文件选择用途：5"},
      {command::PickFile{FilePurpose{259}}, "操作失败：未知的文件选择用途：259"},
      {command::PickFolder{2}, "操作失败：未知的目录选择用途：2"},
      {command::PickFolder{257}, "操作失败：未知的目录选择用途：257"},
  };
  for (Case& c : cases) {
    // A dialog, if one were shown, would answer with a choice.
    h.desktop().answer_folder(folder);
    // Refused commands must leave these answers unused, so they pile up over the rows.
    h.desktop().answer_file(folder / "x");
    h.mark();
    h.send(std::move(c.command));
    ASSERT_NE(h.wait_status(c.refusal), nullptr) << c.refusal;
    // The refusal alone doesn't show that the command is finished. Once this later command is
    // answered, a stray pick or settings event from the refused one would already be in the log.
    h.send(command::CopyToClipboard{"sync"});
    ASSERT_NE(h.wait_status("已复制到剪贴板"), nullptr);
    const auto events = h.since_mark();
    EXPECT_EQ(count_events<event::FilePicked>(events), 0u) << c.refusal;
    EXPECT_EQ(count_events<event::FolderPicked>(events), 0u) << c.refusal;
    EXPECT_EQ(count_events<event::SettingsChanged>(events), 0u) << c.refusal;
  }
  // The desktop records dialogs for its whole life, so one check covers all the rows. It has to
  // come before the valid picks below, which do open dialogs.
  EXPECT_TRUE(h.desktop().folder_titles().empty());
  EXPECT_TRUE(h.desktop().file_choices().empty());

  // The last purpose of each range is still served and answered with itself.
  h.mark();
  // No new answer is scripted: the file and folder picks from here on use up those left over from
  // the loop.
  h.send(command::PickFile{FilePurpose::ScriptWorkingDir});
  const auto* file = h.wait_for<event::FilePicked>();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->purpose, FilePurpose::ScriptWorkingDir);
  h.send(command::PickFolder{1});
  const auto* picked = h.wait_for<event::FolderPicked>();
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->purpose, 1);
}

// The chooser is the one of the purpose and of the kind the dialog named; a pick comes back with its
// purpose, whatever its name (it is checked on saving).
TEST(ControllerLaunchTest, AFileChooserOffersTheFilesOfThePurposeAndKindFirst) {
  ControllerHarness h(ControllerHarness::Options{.watching = false});
  ASSERT_NE(h.wait_for<event::SettingsChanged>(), nullptr);
  // The kind matters only for a launcher program: HMCL also offers JAR files, PCL CE only EXE. The
  // Java and script rows carry a kind too, which must not alter their filters.
  const command::PickFile picks[] = {{FilePurpose::LauncherProgram, LauncherKind::Hmcl},
                                     {FilePurpose::LauncherProgram, LauncherKind::PclCe},
                                     {FilePurpose::Java, LauncherKind::Pcl2},
                                     {FilePurpose::Script, LauncherKind::Hmcl}};
  for (const command::PickFile& pick : picks) {
    // The name fits none of the specific filters, so its return shows that the controller doesn't
    // filter the pick itself.
    h.desktop().answer_file(fs::path("/opt/x/notes.txt"));
    h.mark();
    h.send(pick);
    const auto* file = h.wait_for<event::FilePicked>();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->purpose, pick.purpose);
    EXPECT_EQ(file->path, fs::path("/opt/x/notes.txt"));
  }
  std::vector<std::string> first_names;
  for (const FileChoice& choice : h.desktop().file_choices()) {
    // One specific filter, then the catch-all. Asserting the count first also keeps front() and
    // back() off an empty list.
    ASSERT_EQ(choice.filters.size(), 2u);
    first_names.push_back(choice.filters.front().name);
    EXPECT_EQ(choice.filters.back().patterns, std::vector<std::string>{"*"});
  }
  EXPECT_EQ(first_names, (std::vector<std::string>{"EXE / JAR", "EXE", "Java", "Shell 脚本"}));
  EXPECT_TRUE(h.desktop().folder_titles().empty());
}

// A launcher that ends on its own while the window sits idle is reaped then, not at the next command.
TEST(ControllerLaunchTest, AnEndedLauncherIsReapedWhileTheControllerIsIdle) {
  ControllerHarness h(ControllerHarness::Options{.watching = false});
  testing::TempDir dir;
  const fs::path root = make_root(dir, "mc", 0);
  add_and_refresh(h, root);
  const auto* list = reload(h, 1);
  ASSERT_NE(list, nullptr);
  const std::vector<records::Item> items = list->items.to_items();
  auto world = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.kind == records::ItemKind::World; });
  ASSERT_NE(world, items.end());
  const std::string world_id = world->id;

  const fs::path base = testing::canonical_temp(dir);
  // The script writes its own process id here. It is started directly, so the shell's $$ is the id
  // of the very child the controller has to reap.
  const fs::path pid_file = base / "launcher.pid";
  // Still running when the controller looks at it after the launch wait; ends soon after.
  const fs::path launcher = make_executable(base / "PCL" / "PCL.exe",
                                            "#!/usr/bin/sh\necho $$ > '" + pid_file.string() + "'\nsleep 0.5\nexit 0\n");
  auto saved = save(h, LauncherInstallation{"", LauncherKind::Pcl2, launcher, launcher.parent_path(), root,
                                            std::nullopt, 0});
  const auto* installation = std::get_if<LauncherInstallation>(&saved);
  ASSERT_NE(installation, nullptr) << std::get<std::string>(saved);

  h.mark();
  h.send(command::OpenLauncher{world_id, installation->id});
  ASSERT_NE(h.wait_status("已发送打开请求；请在启动器中选择目标版本"), nullptr);
  // Relies on the status arriving only after the launch wait, by which time the script has written
  // its id.
  const std::string pid_text = testing::read_file(pid_file);
  ASSERT_FALSE(pid_text.empty());
  const int pid = std::stoi(pid_text);

  // No command follows: the idle wake-ups alone must reap it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // An ended child keeps its /proc entry as a zombie until its parent waits for it, so the entry's
  // disappearance proves the reaping and not just the exit. The script lasts half a second, which
  // leaves most of the ten seconds for an idle wake-up.
  while (fs::exists("/proc/" + std::to_string(pid)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << "the ended launcher was left a zombie";
}

}  // namespace
}  // namespace larkspan::app::test
