/*
 * Tests how a launcher's last launch script is found, matched against a binding and kept as a
 * private copy. The first tests cover the parts of matching: recognising the Java line, reading
 * one option value from it, and hashing the bytes. The fixture then lays out a launcher, a working
 * directory, a data directory and a binding on disk; each test writes scripts there, changes the
 * installation or the binding if needed, and runs the detection. Results are judged by the
 * returned record, by the files in the copy folder and by how often a script was opened.
 */
#include "launch_scripts/detection.hpp"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "launch_scripts/linked_script.hpp"
#include "launchers/bindings.hpp"
#include "launchers/launcher_fixtures.hpp"

namespace larkspan::launch_scripts {
namespace {

using records::LaunchScript;
using testing::LauncherLayout;
using testing::make_executable;
using testing::read_file;
namespace fs = std::filesystem;

TEST(Patterns, CompileOnce) {
  for (const Pattern* pattern : {&java_command_pattern(), &version_argument_pattern(), &game_dir_argument_pattern()}) {
    EXPECT_TRUE(pattern->ok()) << pattern->error();
  }
  // Equal addresses show that repeated calls hand out one shared pattern object, not a freshly
  // compiled one.
  EXPECT_EQ(&java_command_pattern(), &java_command_pattern());
}

// The program needs a folder before it, the exact name java.exe or javaw.exe in whatever letter
// case, closed quotes if it is quoted, and white space after it. Only white space or an @ comes
// before it in the accepted lines.
TEST(JavaCommandLines, RecognisesTheJavaProgramAtTheStartOfALine) {
  struct Case {
    const char* line;
    bool java;
  } cases[] = {
      {"@\"C:\\Program Files\\Java\\bin\\JAVAW.EXE\" -Xmx4G", true},
      {"  \"D:/jdk/bin/java.exe\" -cp x", true},
      {"C:\\jdk\\bin\\javaw.exe -jar", true},
      {"/opt/jdk/bin/java.exe\t-jar", true},
      {"\xE3\x80\x80/jdk/java.exe -jar", true},  // an ideographic space is white space too
      {"C:\\jdk\\bin\\javaw.exe", false},        // nothing follows the program
      {"java.exe -jar", false},                  // no folder before the name
      {"\"java.exe\" -jar", false},
      {"C:\\jdk\\bin\\javaw64.exe -jar", false},
      {"C:\\jdk\\bin\\java -jar", false},
      {"echo C:\\jdk\\bin\\java.exe -jar", false},
      {"\"C:\\jdk\\bin\\java.exe -jar", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(java_command_pattern().matches(c.line), c.java) << c.line;
  }
  // Lines split at LF with one CR dropped; the last line counts without LF; an empty tail does not.
  EXPECT_EQ(java_command_lines("@echo off\r\nC:\\j\\java.exe -a\r\r\nx\nC:\\j\\javaw.exe -b"),
            (std::vector<std::string_view>{"C:\\j\\java.exe -a\r", "C:\\j\\javaw.exe -b"}));
  // The program is the whole line here, so no command is found, and the empty tail after LF adds
  // none.
  EXPECT_TRUE(java_command_lines("C:\\j\\java.exe\n").empty());
}

// A value is returned only if the option occurs once as a word of its own and its value is neither
// empty nor holds a percent sign, an exclamation mark or a caret. Other cases give nullopt rather
// than a guess: two --version options are refused, while x--version does not count as a second
// one.
TEST(UniqueArgumentValue, OneUnquotedOrQuotedValueWithoutShellSpecials) {
  struct Case {
    const char* line;
    std::optional<std::string> value;
  } cases[] = {
      {"java --version 1.20.1-forge --gameDir x", "1.20.1-forge"},
      {"--version \"1.20.1 forge\"", "1.20.1 forge"},
      {"java --version\t\t1.20.1", "1.20.1"},
      {"java --version 1.20.1 --version 1.20.2", std::nullopt},
      {"java --version 1.20.1 x--version 1.20.2", "1.20.1"},  // not an option: no white space before it
      {"java --Version 1.20.1", std::nullopt},
      {"java --version", std::nullopt},
      {"java --version \"\"", std::nullopt},
      {"java --version %MC_VERSION%", std::nullopt},
      {"java --version 1.20!", std::nullopt},
      {"java --version \"a^b\"", std::nullopt},
      {"java --versions 1.20.1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unique_argument_value(c.line, version_argument_pattern()), c.value) << c.line;
  }
  EXPECT_EQ(unique_argument_value("java --gameDir \"/home/a b/.minecraft\" --version 1", game_dir_argument_pattern()),
            "/home/a b/.minecraft");
  // Option names are case-sensitive, unlike the program name.
  EXPECT_EQ(unique_argument_value("java --gamedir /x", game_dir_argument_pattern()), std::nullopt);
}

TEST(Blake3Hex, LowerCaseHexOfTheDigest) {
  EXPECT_EQ(blake3_hex(""), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
}

// Counts the times a file is opened while `action` runs.
template <class Action>
int count_opens(const fs::path& file, Action action) {
  // Non-blocking, so that the read loop below ends with an error once the queue is empty instead
  // of waiting for more events.
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(fd, 0);
  // Closes are watched too: inotify merges identical events that follow each other unread.
  EXPECT_GE(inotify_add_watch(fd, file.c_str(), IN_OPEN | IN_CLOSE), 0);
  action();
  int opens = 0;
  // The buffer is read through inotify_event pointers and therefore needs that type's alignment.
  alignas(inotify_event) char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    for (char* p = buffer; p < buffer + n;) {
      auto* event = reinterpret_cast<inotify_event*>(p);
      opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
      // Events vary in size: a fixed header is followed by len bytes of name, so the step has to
      // add both.
      p += sizeof(inotify_event) + event->len;
    }
  }
  close(fd);
  return opens;
}

// Members are initialised in the order they are declared, and the later ones use the earlier: the
// installation takes working_dir, and the binding takes the installation. Reordering them would
// read members that do not exist yet. Tests may change installation, mapping and data_dir before
// calling detect, which reads them afresh.
class DetectLatestLaunch : public ::testing::Test {
 protected:
  LauncherLayout layout;
  fs::path data_dir = layout.dir.mkdir("data");
  // Canonical, so that tests can compare it directly with the working directory in the result.
  fs::path working_dir = fs::canonical(layout.dir.mkdir("pcl-work"));
  records::LauncherInstallation installation = [this] {
    records::LauncherInstallation i = layout.pcl2();
    i.working_dir = working_dir;
    return i;
  }();
  records::LaunchMapping mapping = *launchers::bind_manually(layout.custom_instance_item(), installation,
                                                             layout.shared_version_item(), layout.custom_game_dir);

  // Wraps the line in batch commands with CRLF ends. None of the added lines counts as a Java
  // command, so the argument alone decides how many there are.
  std::string script(const std::string& java_line) const {
    return "@echo off\r\nset APPDATA=C:\\Users\\Steve\\AppData\r\n" + java_line + "\r\necho done\r\n";
  }
  // game_dir goes in as given; a caller that wants quotes around it has to pass them.
  std::string java_line(const std::string& version, const std::string& game_dir) const {
    return "\"C:\\Program Files\\Java\\bin\\javaw.exe\" -Xmx4G -cp libs net.minecraft.client.main.Main --username "
           "Steve "
           "--version " +
           version + " --gameDir " + game_dir + " --accessToken 0123456789abcdef";
  }
  std::string good_script() const {
    return script(java_line("1.20.1-forge", "\"" + layout.custom_game_dir.string() + "\""));
  }

  // Both writers use the same relative name, PCL/LatestLaunch.bat, under the two folders that
  // detection searches. A second write replaces the script of the first.
  fs::path in_working_dir(const std::string& bytes) const {
    return layout.dir.write(working_dir / "PCL" / "LatestLaunch.bat", bytes);
  }
  fs::path in_program_dir(const std::string& bytes) const {
    return layout.dir.write(layout.launcher_dir / "PCL" / "LatestLaunch.bat", bytes);
  }

  // An error fails the test here, so a nullopt seen by a passing test means that no script
  // matched, not that detection broke.
  std::optional<LaunchScript> detect() const {
    Result<std::optional<LaunchScript>> found = detect_latest_launch(installation, mapping, data_dir);
    EXPECT_TRUE(found.ok()) << found.error().chain();
    return found.ok() ? *found : std::nullopt;
  }
  // Returns "ok" for a match and for no match alike; only an error gives other text.
  std::string error_of_detect() const {
    Result<std::optional<LaunchScript>> found = detect_latest_launch(installation, mapping, data_dir);
    return found.ok() ? std::string("ok") : found.error().chain();
  }
  std::vector<std::string> copies() const {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a missing folder yields an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(data_dir / "launch-scripts", ec)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so the names are sorted to be comparable.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(DetectLatestLaunch, KeepsAPrivateCopyNamedByItsHash) {
  const std::string bytes = "\xEF\xBB\xBF\xEF\xBB\xBF" + good_script();  // byte order marks are dropped for matching
  in_working_dir(bytes);
  std::optional<LaunchScript> found = detect();
  ASSERT_TRUE(found.has_value());
  // The name comes from the hash of the raw bytes, including both marks, although matching ignores
  // them.
  const fs::path copy = fs::canonical(data_dir) / "launch-scripts" / (blake3_hex(bytes) + ".bat");
  EXPECT_EQ(found->path, copy);
  EXPECT_EQ(found->working_dir, working_dir);
  EXPECT_EQ(read_file(copy), bytes);  // exactly the bytes read, marks included
  // The exact mode 0700: the owner may read, write and execute, and nobody else has access.
  EXPECT_EQ(fs::status(copy).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(data_dir / "launch-scripts").permissions(), fs::perms::owner_all);
  EXPECT_EQ(copies(), std::vector<std::string>{blake3_hex(bytes) + ".bat"});  // no temporary file left

  // The same bytes again reuse the copy; changed bytes get a copy of their own.
  std::optional<LaunchScript> again = detect();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->path, copy);
  // Only the quotes around the folder are gone. The script still matches the binding, but its
  // different bytes give a second hash and so a second file.
  const std::string changed = script(java_line("1.20.1-forge", layout.custom_game_dir.string()));
  in_working_dir(changed);
  std::optional<LaunchScript> second = detect();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->path.filename(), blake3_hex(changed) + ".bat");
  EXPECT_EQ(copies().size(), 2U);
  EXPECT_EQ(read_file(copy), bytes);
}

// The copy is what a binding runs: it must start as the script it is, also when an earlier
// version left it without the execute bit.
// The launcher's last launch script is a Windows batch file, and so is its copy: on Linux running it is
// refused as one, whatever its first line, instead of failing with the system's "Exec format error".
TEST_F(DetectLatestLaunch, TheCopyOfTheBatchScriptIsRefusedAsOne) {
  const fs::path out = layout.base / "ran.txt";
  // The text is a valid shell script as well: it would write ran.txt and exit before reaching the
  // Java line. That line is there so that detection accepts the script.
  const std::string runnable = "#!/usr/bin/sh\npwd > '" + out.string() + "'\nexit 0\n" +
                               java_line("1.20.1-forge", layout.custom_game_dir.string()) + "\n";
  const records::Item version = layout.shared_version_item();
  in_working_dir(runnable);
  std::optional<LaunchScript> found = detect();
  ASSERT_TRUE(found.has_value());
  mapping.script = *found;
  Result<launchers::LaunchedProcess> ran = launchers::run_linked_script(installation, mapping, version);
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error().chain(), "这是 Windows 批处理脚本，无法在 Linux 上运行：" + found->path.string());
  // The missing output file shows that the script was refused before any of it ran.
  EXPECT_FALSE(fs::exists(out));
}

// Each case breaks one condition: the bytes must be UTF-8, there must be exactly one Java line,
// and that line must give one version and one absolute game directory equal to those of the
// binding. The code page case holds a fully matching Java line, yet its last line rejects the
// whole script.
TEST_F(DetectLatestLaunch, PassesOverScriptsThatDoNotStartExactlyTheBinding) {
  const std::string dir = layout.custom_game_dir.string();
  // The link leads to the bound directory itself, so its case proves that a path through a link is
  // refused even when the target is right.
  fs::create_directory_symlink(layout.custom_game_dir, layout.base / "games-link");
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"legacy code page", script(java_line("1.20.1-forge", dir)) + "rem \xC6\xF4\xB6\xAF\r\n"},
      {"two java lines", script(java_line("1.20.1-forge", dir) + "\r\n" + java_line("1.20.1-forge", dir))},
      {"no java line", "@echo off\r\njava --version 1.20.1-forge --gameDir " + dir + "\r\n"},
      {"version twice", script(java_line("1.20.1-forge", dir) + " --version 1.20.1-forge")},
      {"no game dir", script("C:\\jdk\\bin\\java.exe -cp x --version 1.20.1-forge")},
      {"shorter version", script(java_line("1.20.1", dir))},
      {"version in other case", script(java_line("1.20.1-Forge", dir))},
      {"relative game dir", script(java_line("1.20.1-forge", "games/modded"))},
      {"variable in game dir", script(java_line("1.20.1-forge", "%APPDATA%/.minecraft"))},
      {"other game dir", script(java_line("1.20.1-forge", layout.root.string()))},
      {"game dir in other case", script(java_line("1.20.1-forge", layout.base.string() + "/games/MODDED"))},
      {"game dir through a link", script(java_line("1.20.1-forge", (layout.base / "games-link").string()))},
      {"missing game dir", script(java_line("1.20.1-forge", dir + "/gone"))},
  };
  for (const Case& c : cases) {
    // Each case overwrites the script of the one before, and the program folder stays empty, so no
    // other script can match.
    in_working_dir(c.bytes);
    EXPECT_EQ(detect(), std::nullopt) << c.what;
  }
  EXPECT_FALSE(fs::exists(data_dir / "launch-scripts")) << "nothing may be written without a match";
}

TEST_F(DetectLatestLaunch, GameDirectoryIsComparedByItsResolvedKey) {
  // The doubled slash, the dot and the trailing slash disappear when the path is resolved, which
  // leaves the bound directory. Comparing the text alone would miss it.
  in_working_dir(script(java_line("1.20.1-forge", layout.base.string() + "//games/./modded/")));
  EXPECT_TRUE(detect().has_value());
}

TEST_F(DetectLatestLaunch, WorkingDirectoryFirstThenTheProgramFolder) {
  // Only in the program folder.
  in_program_dir(good_script());
  std::optional<LaunchScript> found = detect();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(read_file(found->path), good_script());
  EXPECT_EQ(found->working_dir, working_dir);

  // A non-matching script in the working directory sends the search on.
  in_working_dir(script(java_line("1.19", layout.custom_game_dir.string())));
  // The working directory now holds version 1.19, so this match can only come from the program
  // folder.
  EXPECT_TRUE(detect().has_value());

  // A matching one in the working directory wins; the program folder is not read.
  const std::string first = script(java_line("1.20.1-forge", layout.custom_game_dir.string()));
  in_working_dir(first);
  std::optional<LaunchScript> winner;
  // Zero opens prove that the search stops at the first match; comparing the results alone would
  // not show a needless read.
  EXPECT_EQ(count_opens(layout.launcher_dir / "PCL" / "LatestLaunch.bat", [&] { winner = detect(); }), 0);
  ASSERT_TRUE(winner.has_value());
  EXPECT_EQ(read_file(winner->path), first);
}

TEST_F(DetectLatestLaunch, SharedFolderIsReadOnce) {
  installation.working_dir = layout.launcher_dir;
  // The script must not match: a match would end the search at the first folder and hide a second
  // read of the same file.
  const fs::path file = in_program_dir(script(java_line("1.19", layout.custom_game_dir.string())));
  EXPECT_EQ(count_opens(file, [&] { EXPECT_EQ(detect(), std::nullopt); }), 1);
}

TEST_F(DetectLatestLaunch, HmclFindsNothingAndReadsNothing) {
  const fs::path jar = make_executable(layout.launcher_dir / "HMCL.jar", "PK");
  installation.kind = records::LauncherKind::Hmcl;
  installation.executable = jar;
  installation.java = make_executable(layout.base / "jdk" / "java", "x");
  // A script that would match is left in place, so the empty result and the zero opens come from
  // the launcher kind.
  const fs::path file = in_working_dir(good_script());
  EXPECT_EQ(count_opens(file, [&] { EXPECT_EQ(detect(), std::nullopt); }), 0);
}

TEST_F(DetectLatestLaunch, ScriptOfExactlyOneMebibyteIsRead) {
  std::string bytes = good_script();
  bytes += "rem ";
  // The size already includes "rem ", and two bytes are kept back for CRLF, so the finished script
  // lands exactly on the cap.
  bytes.append(kScriptCap - bytes.size() - 2, 'x');
  bytes += "\r\n";
  ASSERT_EQ(bytes.size(), 1048576U);
  in_working_dir(bytes);
  EXPECT_TRUE(detect().has_value());
  // The extra byte follows the last line end and changes only the size. A script over the cap is
  // passed over, not reported as an error.
  in_working_dir(bytes + "x");
  EXPECT_EQ(detect(), std::nullopt);
}

TEST_F(DetectLatestLaunch, BindingMustBelongToTheInstallation) {
  in_working_dir(good_script());
  // The good binding is restored between the steps, so each step has one mismatch. Either mismatch
  // gives the same message.
  const records::LaunchMapping bound = mapping;
  mapping.launcher_id = "launcher-2";
  EXPECT_EQ(error_of_detect(), "脚本关联与所选启动器或根目录不一致");
  mapping = bound;
  mapping.root = layout.other_root;
  EXPECT_EQ(error_of_detect(), "脚本关联与所选启动器或根目录不一致");
  mapping = bound;
  // With the binding valid again, the unreachable working directory is an error, not an empty
  // search.
  installation.working_dir = layout.base / "gone";
  EXPECT_EQ(error_of_detect(),
            "路径不可访问：" + (layout.base / "gone").string() + ": No such file or directory (os error 2)");
}

TEST_F(DetectLatestLaunch, ExistingCopyWithOtherContentIsNeverReplaced) {
  const std::string bytes = good_script();
  in_working_dir(bytes);
  // Puts other bytes under the name that the script's hash will give, as an interrupted write
  // could have done.
  const fs::path copy = layout.dir.write(data_dir / "launch-scripts" / (blake3_hex(bytes) + ".bat"), "half-writ");
  EXPECT_EQ(error_of_detect(), "已有自动启动脚本副本内容不同，请手动检查程序数据目录");
  EXPECT_EQ(read_file(copy), "half-writ");
  // A count of one shows that the refusal left no temporary file beside the existing copy.
  EXPECT_EQ(copies().size(), 1U);
}

TEST_F(DetectLatestLaunch, CopyFolderProblemsAreErrors) {
  in_working_dir(good_script());
  const fs::path folder = data_dir / "launch-scripts";

  layout.dir.write(folder, "not a folder");
  EXPECT_EQ(error_of_detect(), "无法保存自动识别的启动脚本副本: 目录不可访问或已经变为链接：" +
                                   (fs::canonical(data_dir) / "launch-scripts").string());
  fs::remove(folder);

  // The link is made before its target; once the target exists, the link leads to a usable folder
  // and is still refused.
  fs::create_directory_symlink(layout.base / "elsewhere", folder);
  fs::create_directory(layout.base / "elsewhere");
  EXPECT_EQ(error_of_detect(), "默认不跟随符号链接或重解析点：" + (fs::canonical(data_dir) / "launch-scripts").string());
  EXPECT_TRUE(fs::is_empty(layout.base / "elsewhere"));
  // Removes the link itself, not the folder it leads to.
  fs::remove(folder);

  // The data directory has to exist already; only the launch-scripts folder inside it is created
  // on demand.
  data_dir = layout.base / "no-data";
  EXPECT_EQ(error_of_detect(),
            "路径不可访问：" + (layout.base / "no-data").string() + ": No such file or directory (os error 2)");
}

}  // namespace
}  // namespace larkspan::launch_scripts
