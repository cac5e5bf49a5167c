// What the dialogs' choose buttons show: the filters per purpose and launcher kind, and a first filter
// that offers exactly the files the checks accept on saving.
#include <fnmatch.h>

#include <gtest/gtest.h>

#include "app/file_choice.hpp"
#include "launch_scripts/script_check.hpp"
#include "launchers/installation.hpp"
#include "launchers/launcher_fixtures.hpp"
#include "support/error_texts.hpp"

namespace larkspan::app {
namespace {

namespace fs = std::filesystem;
using records::LauncherKind;

using Filters = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Flattens the filters into plain pairs that can be compared with == against the expected table.
// The order of filters and patterns is kept, so a test using this also fails when only the order
// changes.
Filters filters_of(const FileChoice& choice) {
  Filters filters;
  for (const FileChoice::Filter& filter : choice.filters) filters.emplace_back(filter.name, filter.patterns);
  return filters;
}

// Each row is compared with the whole filter list, so an additional, missing or reordered filter
// fails as well as a wrong pattern.
TEST(FileChoiceFor, EachPurposeOffersItsFilesThenAllFiles) {
  const std::pair<std::string, std::vector<std::string>> all{"所有文件", {"*"}};
  const std::pair<std::string, std::vector<std::string>> all_english{"All files", {"*"}};
  // These are whole file names without wildcards, and both language rows below expect the same
  // label and patterns.
  const std::pair<std::string, std::vector<std::string>> java{"Java", {"java", "javaw", "java.exe", "javaw.exe"}};
  struct Case {
    FilePurpose purpose;
    LauncherKind kind;
    bool english;
    std::optional<Filters> expected;  // nothing: a folder chooser
  };
  // For the launcher program the kind decides the patterns: Pcl2 and PclCe expect only *.exe,
  // while Hmcl adds *.jar.
  const Case cases[] = {
      {FilePurpose::LauncherProgram, LauncherKind::Pcl2, false, Filters{{"EXE", {"*.exe"}}, all}},
      {FilePurpose::LauncherProgram, LauncherKind::PclCe, false, Filters{{"EXE", {"*.exe"}}, all}},
      {FilePurpose::LauncherProgram, LauncherKind::Hmcl, false, Filters{{"EXE / JAR", {"*.exe", "*.jar"}}, all}},
      {FilePurpose::LauncherProgram, LauncherKind::Hmcl, true, Filters{{"EXE / JAR", {"*.exe", "*.jar"}}, all_english}},
      {FilePurpose::Java, LauncherKind::Hmcl, false, Filters{java, all}},
      {FilePurpose::Java, LauncherKind::Pcl2, true, Filters{java, all_english}},
      {FilePurpose::Script, LauncherKind::Hmcl, false, Filters{{"Shell 脚本", {"*.sh", "*"}}, all}},
      {FilePurpose::Script, LauncherKind::Pcl2, true, Filters{{"Shell scripts", {"*.sh", "*"}}, all_english}},
      {FilePurpose::LauncherWorkingDir, LauncherKind::Hmcl, false, std::nullopt},
      {FilePurpose::ScriptWorkingDir, LauncherKind::Pcl2, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "purpose " << static_cast<int>(c.purpose) << ", kind "
                                      << static_cast<int>(c.kind) << ", english " << c.english);
    const std::optional<FileChoice> choice = file_choice_for(c.purpose, c.kind, c.english);
    // This must come before the dereference below: once both sides agree, a present choice implies
    // a present expected list. A mismatch ends the test, so later rows are not run.
    ASSERT_EQ(choice.has_value(), c.expected.has_value());
    if (choice) EXPECT_EQ(filters_of(*choice), *c.expected);
  }
}

// Matches the file's name, without its directory, against the first filter only; the catch-all
// second filter would accept everything and prove nothing.
bool first_filter_offers(FilePurpose purpose, LauncherKind kind, const fs::path& file) {
  const std::optional<FileChoice> choice = file_choice_for(purpose, kind, false);
  if (!choice || choice->filters.empty()) {
    // The failure is recorded here because a bare false would look like agreement for a file the
    // check refuses. ASSERT macros cannot be used in a function that returns a value.
    ADD_FAILURE() << "no filter";
    return false;
  }
  for (const std::string& pattern : choice->filters.front().patterns) {
    // fnmatch returns 0 on a match and the pattern must cover the whole name: with case folded,
    // *.exe takes Launcher.EXE but not launcher.exe.bak.
    if (fnmatch(pattern.c_str(), file.filename().c_str(), FNM_CASEFOLD) == 0) return true;
  }
  return false;
}

using testing::message_of;

TEST(FileChoiceFor, TheFirstFilterOffersTheFilesTheChecksAccept) {
  testing::LauncherLayout layout;
  // The names mix letter case and near misses: javaw64.exe fits *.exe as a program but none of the
  // four Java names, and java.jar fits only Hmcl's program filter.
  const char* names[] = {"Launcher.EXE", "pcl.exe",   "HMCL.jar",    "hmcl.Jar",  "hmcl-3.5.zip",
                         "PCL2",         "start.sh",  "run.bat",     "Start.CMD", "run.bat.txt",
                         "java",         "JAVAW.EXE", "javaw64.exe", "java.jar",  "launcher.exe.bak"};
  const fs::path dir = layout.base / "files";
  // Only this exact message counts as a refusal of the file type; any other result, even a
  // complaint about another field, counts as accepted. Rewording the message in the check
  // therefore breaks the comparison.
  const std::string kProgram = "PCL2 / PCL CE 只接受 EXE；HMCL 接受 EXE 或 JAR";
  const std::string kJava = "请选择 Java 可执行文件";
  const fs::path hmcl_jar = testing::make_executable(dir / "HMCL.jar", "x");
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const fs::path file = testing::make_executable(dir / name, "x");
    for (LauncherKind kind : {LauncherKind::Pcl2, LauncherKind::Hmcl, LauncherKind::PclCe}) {
      records::LauncherInstallation installation = layout.pcl2();
      installation.kind = kind;
      installation.executable = file;
      const bool accepted = message_of(launchers::validate_installation(installation)) != kProgram;
      EXPECT_EQ(first_filter_offers(FilePurpose::LauncherProgram, kind, file), accepted)
          << "kind " << static_cast<int>(kind);
    }
    records::LauncherInstallation with_java = layout.pcl2();
    with_java.kind = LauncherKind::Hmcl;
    // A jar is a valid program for Hmcl, so the Java file is the only part that varies between
    // names.
    with_java.executable = hmcl_jar;
    with_java.java = file;
    EXPECT_EQ(first_filter_offers(FilePurpose::Java, LauncherKind::Hmcl, file),
              message_of(launchers::validate_installation(with_java)) != kJava);
    // A shell script may have any name (a "#!" line makes one), so its filter offers every name the
    // check accepts, and more.
    if (message_of(launch_scripts::validate_script(records::LaunchScript{file, dir})) == "ok") {
      // Checked in one direction only: a name the check refuses may still be offered, because the
      // filter contains *.
      EXPECT_TRUE(first_filter_offers(FilePurpose::Script, LauncherKind::Pcl2, file));
    }
  }
}

}  // namespace
}  // namespace larkspan::app
