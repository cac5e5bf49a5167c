/*
 * Runs file plans against temporary game folders and checks both what is left on disk and the
 * texts that are reported. A typical test builds a world, turns it into a plan, lets run_plan
 * carry it out, then compares the trees, the returned report and the journal record. Changes made
 * between planning and running stand for changes after the preview was confirmed, so that order
 * matters. Failures are provoked by replacing a service, arming a flush fault, or altering files
 * from the event sender while a copy is under way. Further tests call the commit, journal and
 * history functions directly, and the last one repeats a chain of actions on FUSE disks.
 */
#include "operations/run.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "operations/backup.hpp"
#include "operations/commit.hpp"
#include "operations/copy_unit.hpp"
#include "operations/history.hpp"
#include "operations/journal.hpp"
#include "operations/plan_basics.hpp"
#include "operations/plan_builder.hpp"
#include "operations/services.hpp"
#include "operations/snapshot.hpp"
#include "ops_fixture.hpp"
#include "platform/fileops_fault.hpp"
#include "records/operation.hpp"
#include "support/fuse_disk.hpp"
#include "support/plain_user.hpp"
#include "support/scoped_env.hpp"

namespace larkspan::operations {
namespace {

using records::Action;
using records::ItemKind;
using testing::GameLayout;
using testing::names_in;
using testing::read_file;
using testing::tree_bytes;
namespace fs = std::filesystem;

// Shared state for one test: the folder layout, the cancel flag and the events received. plan()
// and run() are separate steps so that a test can alter the disk between the two.
struct RunTest : ::testing::Test {
  GameLayout g;
  // Handed both to build_plan and to run_plan, so a test that sets it must have made its plan
  // before.
  std::atomic<bool> cancel{false};
  std::vector<OperationEvent> events;
  // Captures this, so the sender may be called only while the fixture lives. A test that passes
  // its own sender leaves events empty.
  EventSender sender = [this](OperationEvent e) { events.push_back(std::move(e)); };

  // The saves folder of a second registered game directory, for copied and moved worlds.
  fs::path other_saves() {
    // The first call creates the folder and registers its game directory as a source. Later calls
    // find the folder and skip both, so repeated use adds no duplicate source.
    const fs::path saves = g.temp.path() / "other" / "saves";
    if (!fs::exists(saves)) {
      g.temp.mkdir("other/saves");
      g.settings.sources.push_back(records::Source{g.temp.path() / "other", records::SourceKind::Custom, std::nullopt});
    }
    return saves;
  }
  records::Item world(const std::string& name) {
    // Files are written under "custom", which is the folder g.game points to; the returned item
    // names the same world through g.game.
    g.temp.write("custom/saves/" + name + "/level.dat", "level of " + name);
    // This file holds nearly all the bytes of the world: "level of W" is 10 bytes against 700000.
    // Progress therefore stays close to 0 until this file is being copied, which the tests with
    // their own sender rely on.
    g.temp.write("custom/saves/" + name + "/region/r.0.0.mca", std::string(700000, 'r'));
    g.temp.write("custom/saves/" + name + "/session.lock", "lock");
    // An empty folder has no file to bring it along, so a copy has to create it from its own
    // entry.
    g.temp.mkdir("custom/saves/" + name + "/empty");
    return g.item(ItemKind::World, g.game / "saves" / name);
  }
  records::Plan plan(const std::vector<records::Item>& items, Action action, std::optional<fs::path> target,
                     std::string name = "") {
    auto p = build_plan(g.context(), items, action, target, name, ConflictPolicy::Stop, VersionScope::JsonAndJar, cancel);
    // A refused preview throws and so fails the test at once; tests that expect a refusal call the
    // plan builder directly.
    if (!p) throw std::runtime_error(p.error().chain());
    return std::move(p).value();
  }
  RunResult run(const records::Plan& p) {
    // Services are made anew for each run. Tests that need a faulty service build their own set
    // and call run_plan themselves.
    RunServices services = g.services();
    return run_plan(g.context(), p, cancel, sender, services);
  }
  // Reaching RunFinished does not mean that the units succeeded: a failed unit is an outcome in
  // the report, with report.finished false. Only a run that broke off as a whole is RunFailed,
  // which throws here. The report is returned by value, so a caller may bind it to a const
  // reference even when the result was a temporary.
  static records::Report finished(const RunResult& r) {
    if (const auto* failed = std::get_if<RunFailed>(&r)) throw std::runtime_error(failed->message);
    return std::get<RunFinished>(r).report;
  }
  records::Report journal(const std::string& id) {
    // Reads the record back through the parser, so comparing it with a returned report also checks
    // that writing and reading lose nothing.
    auto r = records::read_report(read_file(g.data / "operations" / (id + ".json")));
    if (!r) throw std::runtime_error(r.error().chain());
    return std::move(r).value();
  }
  int progress_events() const {
    int n = 0;
    for (const auto& e : events) n += std::holds_alternative<ProgressEvent>(e) ? 1 : 0;
    return n;
  }
};

TEST_F(RunTest, CopyCommitsAVerifiedTreeWithItsTimesAndJournalsEachStep) {
  auto w = world("W");
  const fs::path target = g.temp.mkdir("backups/../custom/saves").lexically_normal();
  (void)target;
  // Taken before the run, so that it can show afterwards that the source was not altered, its
  // session.lock included.
  const auto before = tree_bytes(g.game / "saves" / "W");
  records::Plan p = plan({w}, Action::Copy, other_saves());
  const auto& report = finished(run(p));
  ASSERT_EQ(report.outcomes.size(), 1u);
  EXPECT_TRUE(report.outcomes[0].success) << report.outcomes[0].message;
  EXPECT_EQ(report.outcomes[0].message, "复制完成");
  EXPECT_TRUE(report.finished);
  const fs::path copy = other_saves() / "W";
  auto copied = tree_bytes(copy);
  auto expected = before;
  expected.erase("session.lock");  // the world's run lock is never copied
  EXPECT_EQ(copied, expected);
  EXPECT_EQ(tree_bytes(g.game / "saves" / "W"), before);
  EXPECT_EQ(fs::last_write_time(copy / "level.dat"), fs::last_write_time(g.game / "saves/W/level.dat"));
  // The target folder holds the world and nothing else, so the staging folder is gone after the
  // commit.
  EXPECT_EQ(names_in(other_saves()), std::vector<std::string>{"W"});
  EXPECT_EQ(journal(p.id), report);
  EXPECT_GE(progress_events(), 1);
  // The events end with a full bar: the last one must be a progress event, or std::get throws.
  const auto& last = std::get<ProgressEvent>(events.back());
  EXPECT_FLOAT_EQ(last.fraction, 1.0f);
  EXPECT_EQ(last.text, "复制 · " + (g.game / "saves" / "W").string());
}

TEST_F(RunTest, MoveRecyclesTheOriginalOnlyAfterTheCommit) {
  auto w = world("W");
  const auto before = tree_bytes(g.game / "saves" / "W");
  records::Plan p = plan({w}, Action::Move, other_saves());
  const auto& report = finished(run(p));
  ASSERT_EQ(report.outcomes.size(), 1u);
  EXPECT_EQ(report.outcomes[0].message, "移动完成");
  EXPECT_FALSE(fs::exists(g.game / "saves" / "W"));
  // The recycled original is complete, session.lock included, although the copy at the target
  // lacks that file.
  EXPECT_EQ(tree_bytes(g.trash / "0"), before);
  EXPECT_TRUE(fs::exists(g.temp.path() / "other/saves/W/level.dat"));
}

TEST_F(RunTest, MoveWhoseRecycleFailsKeepsBothCopies) {
  auto w = world("W");
  records::Plan p = plan({w}, Action::Move, other_saves());
  RunServices services = g.services();
  // Fails without touching the path. By then the copy is already committed, so the run has to end
  // with two copies rather than none.
  services.move_to_recycle_bin = [](const fs::path&, const std::atomic<bool>&) -> Result<Recycled> {
    return Error("no trash");
  };
  const auto result = run_plan(g.context(), p, cancel, sender, services);
  const auto& report = finished(result);
  // A Move that goes well ends with one outcome. Here the interim outcome, written once the copy
  // was committed, stays in the report and the failed recycling follows as a second one.
  ASSERT_EQ(report.outcomes.size(), 2u);
  EXPECT_EQ(report.outcomes[0].message, "目标副本已校验提交；正在将原件移入回收站");
  EXPECT_EQ(report.outcomes[1].message, "目标已保留；原件无法移入回收站，未永久删除，请检查两份数据: no trash");
  EXPECT_FALSE(report.finished);
  EXPECT_TRUE(fs::exists(g.game / "saves/W/level.dat"));
  EXPECT_TRUE(fs::exists(g.temp.path() / "other/saves/W/level.dat"));
}

// The original of a Move is in the trash once it was moved there; a flush failing after that is a note
// of the finished unit, not a failure to recycle.
TEST_F(RunTest, AMoveWhoseTrashFlushFailsAfterTheMoveIsDoneWithANote) {
  auto w = world("W");
  const auto before = tree_bytes(g.game / "saves" / "W");
  records::Plan p = plan({w}, Action::Move, other_saves());
  // The default services use the real trash, which lies in Trash under XDG_DATA_HOME. Pointing
  // that at the temporary folder keeps the test out of the user's own trash.
  const testing::ScopedEnv home("XDG_DATA_HOME", g.temp.path() / "xdg");
  RunServices services = default_run_services();
  const auto real_recycle = services.move_to_recycle_bin;
  // The fault is armed inside the wrapper, so the count starts with the trash's own flushes and
  // not with those of the copy or the journal. It is reset before returning, so that the journal
  // writes that follow succeed.
  services.move_to_recycle_bin = [&](const fs::path& path, const std::atomic<bool>& c) {
    // Flushes: the information, the info folder, then the trash's files folder after the move.
    platform::fault_arm(platform::FaultStep::Flush, 3);
    Result<Recycled> recycled = real_recycle(path, c);
    platform::fault_reset();
    return recycled;
  };
  const auto result = run_plan(g.context(), p, cancel, sender, services);
  const auto& report = finished(result);
  ASSERT_EQ(report.outcomes.size(), 1u);
  EXPECT_TRUE(report.outcomes[0].success);
  EXPECT_EQ(report.outcomes[0].message, "移动完成\n项目已安全移入回收站；但此目录未能写入磁盘：" +
                                            (g.temp.path() / "xdg/Trash/files").string() +
                                            ": Input/output error (os error 5)");
  // The note does not count against the unit: the file was moved, and only the flush of its new
  // folder failed.
  EXPECT_TRUE(report.finished);
  EXPECT_FALSE(fs::exists(g.game / "saves" / "W"));
  EXPECT_EQ(tree_bytes(g.temp.path() / "xdg/Trash/files/W"), before);
  EXPECT_TRUE(fs::exists(g.temp.path() / "other/saves/W/level.dat"));
}

// The item is in the Recycle Bin but the journal write after it fails: the history cannot say so, so
// the result says where the item is.
TEST_F(RunTest, AJournalWriteFailingAfterTheItemIsInTheTrashSaysWhereItIs) {
  // Both actions end with an item in the trash, but Move commits a copy first. Each pass uses its
  // own world name.
  for (Action action : {Action::Recycle, Action::Move}) {
    SCOPED_TRACE(action_word(action));
    auto w = world(action == Action::Recycle ? "R" : "M");
    // Recycle has no target folder, so it is planned with none.
    records::Plan p = plan({w}, action, action == Action::Move ? std::optional<fs::path>(other_saves()) : std::nullopt);
    RunServices services = g.services();
    const auto recycle = services.move_to_recycle_bin;
    fs::path trashed;
    services.move_to_recycle_bin = [&](const fs::path& path, const std::atomic<bool>& c) {
      // The real fake runs first and its path is remembered; the fault is armed only afterwards,
      // so that recycling itself succeeds and the next flush, that of the journal, fails.
      Result<Recycled> recycled = recycle(path, c);
      if (recycled) trashed = recycled->trash_path;
      platform::fault_arm(platform::FaultStep::Flush, 1);  // the journal's next write
      return recycled;
    };
    const RunResult result = run_plan(g.context(), p, cancel, sender, services);
    platform::fault_reset();
    // Without a journal record the run cannot go on, so this is a failed run and not a failed
    // unit. The message is then the one place that names the trash path.
    ASSERT_TRUE(std::holds_alternative<RunFailed>(result));
    EXPECT_EQ(std::get<RunFailed>(result).message,
              "文件操作失败：Input/output error (os error 5)；请查看操作记录和真实路径\n操作记录未能写入；" +
                  w.path.string() + " 已在回收站中：" + trashed.string());
    // Checked separately because an empty path would mean that the replaced service was never
    // reached or had failed.
    EXPECT_FALSE(trashed.empty());
    EXPECT_TRUE(fs::exists(trashed / "level.dat"));
  }
}

TEST_F(RunTest, BackupLeavesAManifestAndRestoresIntoAContentFolder) {
  auto w = world("W");
  const auto before = tree_bytes(g.game / "saves" / "W");
  records::Plan p = plan({w}, Action::Backup, g.outside);
  ASSERT_TRUE(finished(run(p)).finished);
  const fs::path folder = g.outside / ("W.backup-" + p.id);
  // The copied item lies one level down, in "content", so its name cannot clash with that of the
  // manifest.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"content", "larkspan-backup.json"}));
  const std::string manifest = read_file(folder / "larkspan-backup.json");
  // The manifest ends with its closing brace and no newline, unlike a journal record, which ends
  // with one. The 18 characters compared next are the brace, the first line break, the indented
  // format field with its comma, and the start of the next line.
  EXPECT_EQ(manifest.back(), '}');
  EXPECT_EQ(manifest.substr(0, 18), "{\n  \"format\": 1,\n ");
  auto read = records::read_backup(manifest);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->name, "W");
  EXPECT_EQ(read->entries, p.units[0].entries);
  EXPECT_EQ(read->source, p.units[0].source);

  // The original has to leave its place first, because under ConflictPolicy::Stop a restore onto
  // an existing name is refused. It is renamed, not deleted.
  fs::rename(g.game / "saves" / "W", g.temp.path() / "W.moved-away");
  auto restore = build_restore_plan(g.context(), folder, g.game / "saves", ConflictPolicy::Stop, cancel);
  ASSERT_TRUE(restore.ok()) << restore.error().chain();
  EXPECT_EQ(restore->units[0].destination, g.game / "saves" / "W");
  ASSERT_TRUE(finished(run(*restore)).finished);
  auto expected = before;
  expected.erase("session.lock");
  EXPECT_EQ(tree_bytes(g.game / "saves" / "W"), expected);
  // A restore copies out of the backup, so the backup still has its content afterwards and can be
  // used again.
  EXPECT_EQ(tree_bytes(folder / "content" / "W"), expected);
}

// The permission bits in octal, set-id and sticky bits included.
std::string octal_mode(mode_t mode) {
  // The mask leaves at most four octal digits, such as "7777", so with the closing zero five of
  // the eight characters are used.
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Relative path ("" for the root) -> its mode in octal.
std::map<std::string, std::string> modes_of(const fs::path& root) {
  std::map<std::string, std::string> modes;
  struct stat st {};
  ::lstat(root.c_str(), &st);
  // lstat describes a link itself and not what it points to. The root is entered under the empty
  // name, so a single file gives a map with just that entry.
  modes[""] = octal_mode(st.st_mode);
  if (!S_ISDIR(st.st_mode)) return modes;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    ::lstat(e.path().c_str(), &st);
    modes[fs::relative(e.path(), root).string()] = octal_mode(st.st_mode);
  }
  return modes;
}

// Copies, moved copies, backups and restored backups have their source's permission bits (never its
// set-id or sticky bits), whatever the umask, also for read-only folders copied by a plain user. A
// folder that others may write only because its sticky bit guards their files loses that write
// access with the sticky bit, so that nobody can delete another's files in the copy.
TEST_F(RunTest, CopiesKeepTheSourcesPermissionBits) {
  // One combination of action and source tree. Names differ between cases because the results
  // gather in the same target folders.
  struct Case {
    const char* name;
    bool read_only_root;
    Action action;
  };
  const std::vector<Case> cases = {
      {"private", false, Action::Copy},
      {"moved", false, Action::Move},
      {"backed-up", false, Action::Backup},
      {"read-only", true, Action::Copy},
      {"read-only-backed-up", true, Action::Backup},
  };
  // With a umask of 0 new files and folders get exactly the mode they are created with. A usual
  // umask would strip write bits by itself and could hide a copy that never set its mode.
  const mode_t umask_before = ::umask(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path world_path = g.game / "saves" / c.name;
    // A path inside the world, the mode given to the source and the mode expected of its copy.
    struct Bits {
      std::string relative;
      mode_t source;
      mode_t copy;
    };
    // In the second tree 04755 loses its set-id bit and becomes 0755. 01777 loses the sticky bit
    // and with it the write access of group and others, which also gives 0755, while 0777 has no
    // sticky bit and stays as it is. 02750 on the root becomes 0750.
    const std::vector<Bits> tree =
        c.read_only_root ? std::vector<Bits>{{"playerdata/u.dat", 0400, 0400},
                                             {"playerdata", 0500, 0500},
                                             {"level.dat", 0444, 0444},
                                             {"", 0555, 0555}}
                         : std::vector<Bits>{{"playerdata/u.dat", 0600, 0600},  {"playerdata", 0700, 0700},
                                             {"region/r.0.0.mca", 04755, 0755}, {"region", 01777, 0755},
                                             {"shared/s.txt", 0666, 0666},      {"shared", 03777, 0755},
                                             {"guarded/g.txt", 0644, 0644},     {"guarded", 01775, 0755},
                                             {"kept/k.txt", 0644, 0644},        {"kept", 01755, 0755},
                                             {"open/o.txt", 0644, 0644},        {"open", 0777, 0777},
                                             {"level.dat", 0640, 0640},         {"", 02750, 0750}};
    for (const Bits& b : tree) {
      // Names with a dot are files; folders come into being as the parents of these files, so each
      // folder in the lists needs at least one file.
      if (b.relative.find('.') != std::string::npos) {
        g.temp.write(world_path.lexically_relative(g.temp.path()) / b.relative, b.relative);
      }
    }
    std::map<std::string, std::string> expected;
    // Modes are set only after all files exist, since a plain user cannot create files in a folder
    // of mode 0500 or 0555. The plan is made later still, so it sees the final modes.
    for (const Bits& b : tree) {
      ASSERT_EQ(::chmod((world_path / b.relative).c_str(), b.source), 0);
      expected[b.relative] = octal_mode(b.copy);
    }

    records::Plan p = plan({g.item(ItemKind::World, world_path)}, c.action,
                           c.action == Action::Backup ? g.outside : other_saves());
    // Starts as a failure, so that finished() throws if the callback never ran and assigned a
    // result.
    RunResult result = RunFailed{};
    // Root ignores permission bits, so under root the read-only cases would pass without showing
    // anything.
    ASSERT_TRUE(testing::run_as_plain_user([&] { result = run(p); }));
    ASSERT_TRUE(finished(result).finished) << finished(result).outcomes.back().message;
    // For Copy and Move the destination is the world itself. For Backup it is the folder around
    // it, so the world is looked up under "content".
    if (c.action != Action::Backup) {
      EXPECT_EQ(modes_of(*p.units[0].destination), expected);
      continue;
    }
    const fs::path folder = *p.units[0].destination;
    EXPECT_EQ(modes_of(folder / "content" / c.name), expected);
    // The folders around a backup take the bits of the world's root, without its set-id bit. The
    // manifest takes the same bits without execute: 0555 & 0666 is 0444, and 0750 & 0666 is 0640.
    const mode_t holder = c.read_only_root ? 0555 : 0750;
    EXPECT_EQ(modes_of(folder).at(""), octal_mode(holder));
    EXPECT_EQ(modes_of(folder / "content").at(""), octal_mode(holder));
    EXPECT_EQ(modes_of(folder / "larkspan-backup.json").at(""), octal_mode(holder & 0666));

    // A restore copies the backup's content, so the restored world has the bits of the original.
    auto restore = build_restore_plan(g.context(), folder, other_saves(), ConflictPolicy::Stop, cancel);
    ASSERT_TRUE(restore.ok()) << restore.error().chain();
    ASSERT_TRUE(testing::run_as_plain_user([&] { result = run(*restore); }));
    ASSERT_TRUE(finished(result).finished) << finished(result).outcomes.back().message;
    EXPECT_EQ(modes_of(*restore->units[0].destination), expected);
  }
  ::umask(umask_before);
}

// The journal lies in the program's data folder: its folder and records are the owner's alone,
// whatever the umask.
TEST_F(RunTest, TheJournalIsPrivateWhateverTheUmask) {
  auto w = world("W");
  records::Plan p = plan({w}, Action::Backup, g.outside);
  // Under a umask of 0 the run gets no help from the process: 0700 and 0600 come out only if the
  // journal sets them itself.
  const mode_t before = ::umask(0);
  // The old umask is put back before anything is asserted, because a failing ASSERT leaves the
  // test at once.
  const RunResult result = run(p);
  ::umask(before);
  ASSERT_TRUE(finished(result).finished);
  EXPECT_EQ(modes_of(g.data / "operations").at(""), "0700");
  EXPECT_EQ(modes_of(g.data / "operations" / (p.id + ".json")).at(""), "0600");
}

// A read-only copy whose commit is refused (its target appeared) is removed with its staging folder.
TEST_F(RunTest, AReadOnlyCopyThatCannotBeCommittedLeavesNoStagingFolder) {
  const fs::path world_path = g.game / "saves" / "R";
  g.temp.write("custom/saves/R/data/level.dat", "level");
  // Everything is read-only, folders too. Deleting a file needs write access to its folder, so a
  // plain user can clear a copy of this tree only after making its folders writable again.
  for (const auto& [relative, mode] :
       std::vector<std::pair<std::string, mode_t>>{{"data/level.dat", 0444}, {"data", 0555}, {"", 0555}}) {
    ASSERT_EQ(::chmod((world_path / relative).c_str(), mode), 0);
  }
  for (Action action : {Action::Copy, Action::Backup}) {
    const fs::path parent = action == Action::Backup ? g.outside : other_saves();
    records::Plan p = plan({g.item(ItemKind::World, world_path)}, action, parent);
    const fs::path destination = *p.units[0].destination;
    // Created after the plan was made, so the preview saw a free name and the conflict is met
    // during the run.
    g.temp.mkdir(destination.lexically_relative(g.temp.path()));
    RunResult result = RunFailed{};
    ASSERT_TRUE(testing::run_as_plain_user([&] { result = run(p); }));
    ASSERT_EQ(finished(result).outcomes.size(), 1u);
    EXPECT_EQ(finished(result).outcomes[0].message, "目标在确认后出现，未覆盖：" + destination.string());
    // Only the folder planted above is left; a staging folder would show up as a second name.
    EXPECT_EQ(names_in(parent), std::vector<std::string>{destination.filename().string()});
    // fs::remove deletes only an empty folder and throws on one with content, so this also shows
    // that nothing was written into the planted folder.
    fs::remove(destination);
  }
}

// A backup of a single private file: the backup folder and its manifest are as private as the file.
TEST_F(RunTest, ABackupOfAPrivateFileIsPrivate) {
  const fs::path mod = g.temp.write("custom/mods/private.jar", "jar");
  ASSERT_EQ(::chmod(mod.c_str(), 0600), 0);
  records::Plan p = plan({g.item(ItemKind::Mod, mod)}, Action::Backup, g.outside);
  ASSERT_TRUE(finished(run(p)).finished);
  const fs::path folder = *p.units[0].destination;
  // A folder needs its search bit to be entered, so the file's 0600 becomes 0700 for the folders
  // around it, while the manifest stays at 0600.
  EXPECT_EQ(modes_of(folder).at(""), "0700");
  EXPECT_EQ(modes_of(folder / "content").at(""), "0700");
  EXPECT_EQ(modes_of(folder / "content" / "private.jar").at(""), "0600");
  EXPECT_EQ(modes_of(folder / "larkspan-backup.json").at(""), "0600");
}

TEST_F(RunTest, RestoreRefusesChangedOrForeignBackups) {
  auto w = world("W");
  records::Plan p = plan({w}, Action::Backup, g.outside);
  ASSERT_TRUE(finished(run(p)).finished);
  const fs::path folder = g.outside / ("W.backup-" + p.id);
  const fs::path manifest_path = folder / "larkspan-backup.json";
  const std::string manifest = read_file(manifest_path);
  // Gives an empty text when the plan is accepted, so an unexpected success shows up as a mismatch
  // in the comparison.
  auto error_of = [&](const fs::path& target) {
    auto r = build_restore_plan(g.context(), folder, target, ConflictPolicy::Stop, cancel);
    return r.ok() ? std::string() : r.error().message();
  };
  // The original W is still in place, so an intact backup fails on the name conflict. The damaged
  // backups below get other messages for the same target, so their checks come before the conflict
  // check.
  EXPECT_EQ(error_of(g.game / "saves"),
            "目标重名，未覆盖：" + (g.game / "saves" / "W").string() + "；可选择自动加序号后重新预览");
  auto numbered = build_restore_plan(g.context(), folder, g.game / "saves", ConflictPolicy::AddNumber, cancel);
  ASSERT_TRUE(numbered.ok());
  EXPECT_EQ(numbered->units[0].destination, g.game / "saves" / "W (1)");

  // Each call starts from the intact manifest, so edits do not add up. The searched text has to be
  // present: replace throws when it is given the position npos.
  auto rewrite = [&](const std::string& from, const std::string& to) {
    std::string text = manifest;
    text.replace(text.find(from), from.size(), to);
    // The manifest's mode follows that of the backed-up item, so write access is added before the
    // file is opened for truncation.
    fs::permissions(manifest_path, fs::perms::owner_write, fs::perm_options::add);
    std::ofstream(manifest_path, std::ios::trunc) << text;
  };
  rewrite("\"format\": 1", "\"format\": 2");
  EXPECT_EQ(error_of(g.game / "saves"), "备份格式不受支持");
  rewrite("\"name\": \"W\"", "\"name\": \"../W\"");
  EXPECT_EQ(error_of(g.game / "saves"), std::string(kInvalidNameText));
  // Replaces the name with itself, which puts the intact manifest back, so that the next failure
  // can come only from the changed content.
  rewrite("\"name\": \"W\"", "\"name\": \"W\"");
  // One added byte is enough for the content to differ from what the manifest recorded.
  std::ofstream(folder / "content" / "W" / "level.dat", std::ios::app) << "!";
  EXPECT_EQ(error_of(g.game / "saves"), "备份校验失败；没有写入目标");
}

TEST_F(RunTest, ACopyStepNeverWritesOutsideItsPayload) {
  // A plan whose entries climb out of the source is refused by the step itself.
  auto w = world("W");
  const fs::path temp = g.temp.mkdir("backups/.larkspan-x-0.partial");
  // Relative to the payload folder, the second entry climbs out of the payload and then out of the
  // staging folder, so it would land beside the staging folder in "backups".
  std::vector<records::Entry> entries = {records::Entry{"", true, 0, std::nullopt, std::nullopt},
                                         records::Entry{"../../escape", true, 0, std::nullopt, std::nullopt}};
  records::Report report;
  report.plan.action = Action::Restore;
  uint64_t done = 0;
  ProgressReporter progress(sender, 1);
  WorldLocks locks;
  RunServices services = g.services();
  OperationContext context = g.context();
  // The step is filled in by hand, without build_plan, so no earlier check can reject the entry
  // first. It holds plain pointers to the locals above, which have to outlive the call to
  // copy_unit.
  CopyUnitStep step;
  step.kind = ItemKind::World;
  step.source = g.game / "saves" / "W";
  step.entries = &entries;
  step.payload = temp / "payload";
  step.cancel = &cancel;
  step.done = &done;
  step.progress = &progress;
  step.report = &report;
  step.temp_dir = temp;
  step.destination = g.outside / "W";
  step.context = &context;
  step.locks = &locks;
  step.services = &services;
  Result<Notes> result = copy_unit(step);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "路径不能含有 ..：../../escape");
  EXPECT_FALSE(fs::exists(g.temp.path() / "escape"));
  EXPECT_FALSE(fs::exists(g.outside / "escape"));
  EXPECT_FALSE(fs::exists(g.outside / "W"));
}

TEST_F(RunTest, ASourceChangedAfterThePreviewStopsItsUnit) {
  auto a = world("A");
  auto b = world("B");
  records::Plan p = plan({a, b}, Action::Backup, g.outside);
  // Changes B but not A. Units are handled in order and on their own, so A is still backed up and
  // only B fails.
  std::ofstream(g.game / "saves" / "B" / "level.dat", std::ios::app) << "x";
  const auto& report = finished(run(p));
  ASSERT_EQ(report.outcomes.size(), 2u);
  EXPECT_TRUE(report.outcomes[0].success);
  EXPECT_EQ(report.outcomes[1].message, "确认后源文件发生变化，请重新预览：" + (g.game / "saves" / "B").string());
  EXPECT_FALSE(report.finished);
  // B leaves neither a backup nor a staging folder behind.
  EXPECT_EQ(names_in(g.outside), std::vector<std::string>{"A.backup-" + p.id});
}

TEST_F(RunTest, ALinkOrPipeAddedAfterThePreviewFailsBeforeAnythingIsWritten) {
  auto w = world("W");
  records::Plan p = plan({w}, Action::Backup, g.outside);
  fs::create_symlink("/etc", g.game / "saves" / "W" / "region" / "evil");
  auto report = finished(run(p));
  EXPECT_EQ(report.outcomes[0].message, "默认不跟随符号链接或重解析点：" + (g.game / "saves/W/region/evil").string());
  // The link has to go before the pipe is added, or the second run would stop at the link again.
  // The same plan is run twice.
  fs::remove(g.game / "saves" / "W" / "region" / "evil");
  // Opening a pipe for reading blocks until something opens it for writing, so it must be
  // recognised by its type and never opened.
  ASSERT_EQ(::mkfifo((g.game / "saves" / "W" / "pipe").c_str(), 0600), 0);
  report = finished(run(p));
  EXPECT_EQ(report.outcomes[0].message, "路径不可访问：" + (g.game / "saves/W/pipe").string() + ": 不是普通文件或目录");
  EXPECT_TRUE(names_in(g.outside).empty());
}

TEST_F(RunTest, AFileChangingWhileCopiedFailsTheUnitAndLeavesTheSourceAlone) {
  // Two kinds of change: the file gets longer, or its bytes stay the same and only its times move.
  for (const bool grow : {true, false}) {
    auto w = world(grow ? "G" : "T");
    const fs::path big = g.game / "saves" / (grow ? "G" : "T") / "region" / "r.0.0.mca";
    records::Plan p = plan({w}, Action::Backup, g.outside);
    // Progress is sent at most every 200 ms: the first event (on the small file) waits that long, so
    // that the one after the first chunk of the big file is sent too; that one changes the big file.
    bool changed = false;
    EventSender change = [&](OperationEvent e) {
      if (changed || !std::holds_alternative<ProgressEvent>(e)) return;
      // After the small file the fraction is about 10 / 700010, far below one half, so this branch
      // only waits. The change is made on the first event at or above one half.
      if (std::get<ProgressEvent>(e).fraction < 0.5f) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return;
      }
      changed = true;
      if (grow) {
        std::ofstream(big, std::ios::app) << "more";
      } else {
        // Sets access and modification time to 1000 seconds after the epoch. The size stays equal,
        // so only the modified time can give this change away.
        struct timeval times[2] = {{1000, 0}, {1000, 0}};
        ::utimes(big.c_str(), times);
      }
    };
    RunServices services = g.services();
    const auto result = run_plan(g.context(), p, cancel, change, services);
    const auto& report = finished(result);
    // Without this check the test could fail or pass for a reason unrelated to the change during
    // the copy.
    ASSERT_TRUE(changed);
    EXPECT_EQ(report.outcomes[0].message, "复制期间源文件变化，未提交目标");
    // Holds for both kinds of change, since growing only appends after the original bytes.
    EXPECT_TRUE(read_file(big).starts_with(std::string(700000, 'r')));
    EXPECT_TRUE(names_in(g.outside).empty()) << "nothing committed, staging removed";
  }
}

// A world of many files: several are copied at once, so these checks hold for files in flight on
// other threads too.
records::Item many_file_world(GameLayout& g, const std::string& name, int files, std::size_t bytes) {
  g.temp.write("custom/saves/" + name + "/level.dat", "level of " + name);
  for (int i = 0; i < files; ++i) {
    // Length and letter both depend on the number, so mixed-up files would show in a comparison.
    // Files 0 and 26 share the letter "a" but differ by 26 bytes in length.
    g.temp.write("custom/saves/" + name + "/region/r." + std::to_string(i) + ".mca",
                 std::string(bytes + static_cast<std::size_t>(i), static_cast<char>('a' + i % 26)));
  }
  return g.item(ItemKind::World, g.game / "saves" / name);
}

// Every copied file is flushed before its unit commits: a flush that fails, whichever file's it is,
// fails the unit and commits nothing; only once every flush succeeds is the copy committed.
TEST_F(RunTest, ACopyOfManyFilesCommitsOnlyOnceEveryFileIsFlushed) {
  constexpr int kFiles = 24;
  // This world has no session.lock, so the copy can be compared with the whole source tree.
  const auto w = many_file_world(g, "M", kFiles, 70000);
  const auto before = tree_bytes(g.game / "saves" / "M");
  records::Plan p = plan({w}, Action::Copy, other_saves());
  const fs::path destination = *p.units[0].destination;
  // Flushes are counted from the run's first (its journal record) until the one after which the copy
  // is in place; every one before that fails the run or its unit and leaves nothing committed.
  int failed_units = 0;
  // The same plan is run again with a later flush failing each time, which works because a failed
  // run leaves the target free. The limit of 200 ends the loop if the copy never gets committed;
  // the assertion after the loop then fails.
  for (uint64_t n = 1; n <= 200 && !fs::exists(destination); ++n) {
    SCOPED_TRACE("flush " + std::to_string(n) + " fails");
    platform::fault_arm(platform::FaultStep::Flush, n);
    const RunResult result = run(p);
    platform::fault_reset();
    // The failing flush now came after the commit, or was never reached. The checks below hold
    // only for runs that committed nothing, so the search ends here.
    if (fs::exists(destination)) break;
    EXPECT_TRUE(names_in(other_saves()).empty()) << "a staging folder was left";
    if (std::holds_alternative<RunFailed>(result)) continue;  // a journal write failed
    const auto& report = std::get<RunFinished>(result).report;
    ASSERT_EQ(report.outcomes.size(), 1u);
    EXPECT_FALSE(report.outcomes[0].success);
    EXPECT_EQ(report.outcomes[0].message, "Input/output error (os error 5)");
    ++failed_units;
  }
  ASSERT_TRUE(fs::exists(destination));
  // Each file's flush and each folder's (the world, "region" and the staging folder) came before the
  // commit.
  EXPECT_GE(failed_units, kFiles + 1 + 3);
  EXPECT_EQ(tree_bytes(destination), before);
  EXPECT_EQ(tree_bytes(g.game / "saves" / "M"), before);
}

// A file rewritten while others are being copied (the last one, not yet read) is caught: by its own
// check when it is read after the change, or by the second look at the source when it was read
// before; either way the unit commits nothing.
TEST_F(RunTest, AFileRewrittenWhileOthersAreCopiedCommitsNothing) {
  constexpr int kFiles = 30;
  const auto w = many_file_world(g, "R", kFiles, 300000);
  records::Plan p = plan({w}, Action::Backup, g.outside);
  const fs::path last = g.game / "saves/R/region" / ("r." + std::to_string(kFiles - 1) + ".mca");
  // Sorted by name, r.29 comes after the others; the first progress event comes with the first chunk.
  std::atomic<bool> changed{false};
  EventSender change = [&](OperationEvent e) {
    // The exchange returns the old value, so exactly one progress event gets past this line, even
    // if events were to arrive from several threads at once.
    if (!std::holds_alternative<ProgressEvent>(e) || changed.exchange(true)) return;
    std::string bytes = read_file(last);
    // Only the first byte changes and the length stays equal, so a comparison of sizes would not
    // notice it. File 29 is filled with "d" (29 % 26 is 3), so its first byte becomes "x".
    bytes[0] = bytes[0] == 'x' ? 'y' : 'x';
    std::ofstream(last, std::ios::binary | std::ios::trunc) << bytes;
  };
  RunServices services = g.services();
  const auto& report = finished(run_plan(g.context(), p, cancel, change, services));
  ASSERT_TRUE(changed.load());
  ASSERT_EQ(report.outcomes.size(), 1u);
  EXPECT_FALSE(report.outcomes[0].success);
  // Which of the two checks catches the change depends on timing, so both texts are accepted.
  EXPECT_TRUE(report.outcomes[0].message == "复制期间源文件变化，未提交目标" ||
              report.outcomes[0].message == "源在复制期间发生变化，原件保留")
      << report.outcomes[0].message;
  EXPECT_TRUE(names_in(g.outside).empty()) << "nothing committed, staging removed";
  EXPECT_EQ(journal(p.id), report);
}

// A unit whose step fails and whose staging folder cannot be removed afterwards keeps the step's reason
// first; the retained folder follows as a note on the next line.
TEST_F(RunTest, AFailedUnitWithARetainedStagingFolderKeepsItsReasonFirst) {
  auto w = world("W");
  const fs::path big = g.game / "saves" / "W" / "region" / "r.0.0.mca";
  records::Plan p = plan({w}, Action::Backup, g.outside);
  // The staging name follows from the plan id and the unit's index, so the test knows it before
  // the run creates the folder.
  const fs::path staging = g.outside / staging_name(p.id, 0);
  bool changed = false;
  EventSender change = [&](OperationEvent e) {
    if (changed || !std::holds_alternative<ProgressEvent>(e)) return;
    if (std::get<ProgressEvent>(e).fraction < 0.5f) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      return;
    }
    changed = true;
    std::ofstream(big, std::ios::app) << "more";
    // Two problems at once: the appended bytes make the copy fail, and the link then keeps the
    // cleanup from removing the staging folder.
    fs::create_symlink("/nowhere", staging / "planted");
  };
  RunServices services = g.services();
  const auto& report = finished(run_plan(g.context(), p, cancel, change, services));
  ASSERT_TRUE(changed);
  ASSERT_EQ(report.outcomes.size(), 1u);
  EXPECT_FALSE(report.outcomes[0].success);
  EXPECT_EQ(report.outcomes[0].message, "复制期间源文件变化，未提交目标\n临时副本保留在 " + staging.string() +
                                            "；原件和已提交目标请按操作记录检查: 临时目录出现链接，保留供检查");
  // Only the retained staging folder is there; the backup itself was not committed.
  EXPECT_EQ(names_in(g.outside), std::vector<std::string>{staging.filename().string()});
}

// A committed unit stays a success when its empty staging folder cannot be removed afterwards (here a
// link planted in it during the copy keeps it for review); the folder is named in a note and the run
// goes on with the next unit.
TEST_F(RunTest, ARetainedStagingFolderIsANoteOfACommittedUnit) {
  auto a = world("A");
  auto b = world("B");
  const fs::path target = other_saves();
  records::Plan p = plan({a, b}, Action::Copy, target);
  const fs::path staging = target / staging_name(p.id, 0);
  bool planted = false;
  EventSender plant = [&](OperationEvent) {
    // Any event will do here, but the staging folder of the first unit has to exist before a link
    // can be put in it.
    if (planted || !fs::exists(staging)) return;
    fs::create_symlink("/nowhere", staging / "planted");
    planted = true;
  };
  RunServices services = g.services();
  const auto& report = finished(run_plan(g.context(), p, cancel, plant, services));
  ASSERT_TRUE(planted);
  ASSERT_EQ(report.outcomes.size(), 2u);
  EXPECT_TRUE(report.outcomes[0].success);
  // The first line is the usual success text, so the unit reads as done before the note about the
  // folder.
  EXPECT_EQ(report.outcomes[0].message, "复制完成\n临时副本保留在 " + staging.string() +
                                            "；原件和已提交目标请按操作记录检查: 临时目录出现链接，保留供检查");
  EXPECT_TRUE(report.outcomes[1].success);
  EXPECT_EQ(report.outcomes[1].message, "复制完成");
  EXPECT_TRUE(report.finished);
  EXPECT_EQ(journal(p.id), report);
  // The list is sorted and "." comes before the letters. The second unit's own staging folder is
  // missing from it, so that one was removed as usual.
  EXPECT_EQ(names_in(target), (std::vector<std::string>{staging.filename().string(), "A", "B"}));
  EXPECT_TRUE(fs::is_symlink(staging / "planted"));
}

TEST_F(RunTest, ATargetThatAppearsAfterConfirmationIsNeverOverwritten) {
  g.temp.write("custom/mods/a.jar", "a");
  g.temp.write("custom/mods/b.jar", "b");
  records::Plan p = plan({g.item(ItemKind::Mod, g.game / "mods/a.jar"), g.item(ItemKind::Mod, g.game / "mods/b.jar")},
                         Action::Backup, g.outside);
  const fs::path second = *p.units[1].destination;
  // Takes the second unit's target after the preview. The path is made relative because the
  // temporary folder's write function gets paths below its root.
  g.temp.write(second.lexically_relative(g.temp.path()), "someone else's");
  const auto& report = finished(run(p));
  ASSERT_EQ(report.outcomes.size(), 2u);
  EXPECT_TRUE(report.outcomes[0].success);
  EXPECT_EQ(report.outcomes[1].message, "目标在确认后出现，未覆盖：" + second.string());
  EXPECT_EQ(read_file(second), "someone else's");
  // The first unit was committed before the second one failed and is not rolled back.
  EXPECT_TRUE(fs::exists(*p.units[0].destination));
}

TEST_F(RunTest, RenameAndRecycleSendNoProgressAndCancelStopsBeforeUnits) {
  g.temp.write("custom/resourcepacks/a.zip", "a");
  records::Plan rename = plan({g.item(ItemKind::ResourcePack, g.game / "resourcepacks/a.zip")}, Action::Rename,
                              std::nullopt, "b.zip");
  EXPECT_TRUE(finished(run(rename)).finished);
  EXPECT_EQ(read_file(g.game / "resourcepacks/b.zip"), "a");
  records::Plan recycle = plan({g.item(ItemKind::ResourcePack, g.game / "resourcepacks/b.zip")}, Action::Recycle,
                               std::nullopt);
  const auto& recycled = finished(run(recycle));
  EXPECT_TRUE(recycled.finished);
  // A recycled item has no planned target, so its outcome names none.
  EXPECT_FALSE(recycled.outcomes[0].destination.has_value());
  EXPECT_EQ(read_file(g.trash / "0"), "a");
  // Covers both runs above, since events gathers everything that was sent since the test began.
  EXPECT_EQ(progress_events(), 0);

  g.temp.write("custom/mods/m.jar", "m");
  records::Plan copy = plan({g.item(ItemKind::Mod, g.game / "mods/m.jar")}, Action::Backup, g.outside);
  // Set only now, because plan() passes the same flag to build_plan.
  cancel = true;
  const auto& cancelled = finished(run(copy));
  // The cancelled unit still gets an outcome, and the record is written to the journal, so the
  // history shows that the run was stopped.
  ASSERT_EQ(cancelled.outcomes.size(), 1u);
  EXPECT_EQ(cancelled.outcomes[0].message, std::string(kCancelledText));
  EXPECT_FALSE(cancelled.finished);
  EXPECT_EQ(journal(copy.id), cancelled);
}

TEST_F(RunTest, FailedChecksAndBusyWorldsEndTheRunBeforeTheJournal) {
  auto a = world("A");
  auto b = world("B");
  records::Plan p = plan({a, b}, Action::Backup, g.outside);
  // One missing source ends the whole run, although A could have been backed up: this is checked
  // before the first unit starts.
  fs::remove_all(g.game / "saves" / "B");
  auto result = run(p);
  ASSERT_TRUE(std::holds_alternative<RunFailed>(result));
  const auto& failed = std::get<RunFailed>(result);
  // The result lists touched paths although no unit was carried out; the two units give four of
  // them.
  EXPECT_EQ(failed.touched.size(), 4u);
  // Only the fixed start and end are compared, because the part between them names the path and
  // the cause.
  EXPECT_TRUE(failed.message.starts_with("文件操作失败：路径不可访问："));
  EXPECT_TRUE(failed.message.ends_with("；请查看操作记录和真实路径"));
  EXPECT_FALSE(fs::exists(g.data / "operations"));

  // A new plan without B, whose source is gone, so that the only obstacle left is the lock.
  p = plan({a}, Action::Backup, g.outside);
  RunServices busy = g.services();
  // Stands for a world that is open in the game: no lock is handed out, so the run must end before
  // it writes its journal.
  busy.lock_worlds = [](const std::vector<records::Unit>&) -> Result<WorldLocks> {
    return Error("存档运行锁被占用，请退出游戏：A");
  };
  result = run_plan(g.context(), p, cancel, sender, busy);
  EXPECT_EQ(std::get<RunFailed>(result).message,
            "文件操作失败：存档运行锁被占用，请退出游戏：A；请查看操作记录和真实路径");
  EXPECT_FALSE(fs::exists(g.data / "operations"));
}

TEST(Commit, NeverReplacesAndCleansOnlyItsOwnFolders) {
  testing::TempDir dir;
  dir.write("src", "s");
  dir.mkdir("empty");
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
  // The dangling link is the harder case: fs::exists follows it and reports nothing there, while a
  // plain rename would replace the link.
  for (const char* target : {"empty", "dangling"}) {
    Status s = commit_rename(dir.path() / "src", dir.path() / target);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), "目标在确认后出现，未覆盖：" + (dir.path() / target).string());
  }
  // Succeeds with the same source, so the refused attempts before it left the source in place.
  EXPECT_TRUE(commit_rename(dir.path() / "src", dir.path() / "dst").ok());
  EXPECT_EQ(read_file(dir.path() / "dst"), "s");

  dir.write(".larkspan-1-0.partial/payload/a/b", "x");
  dir.write("payload/x", "x");
  dir.write(".larkspan-1-0/x", "x");
  // Refused by name alone: "payload" looks nothing like a staging folder, and the second one has
  // the right beginning but lacks the ending ".partial".
  EXPECT_EQ(remove_temp_dir(dir.path() / "payload").error().message(), "拒绝清理非本程序临时目录");
  EXPECT_EQ(remove_temp_dir(dir.path() / ".larkspan-1-0").error().message(), "拒绝清理非本程序临时目录");
  dir.write("keep/precious", "p");
  // A cleanup that followed this link would delete files in "keep", which lies outside the staging
  // folder.
  fs::create_directory_symlink(dir.path() / "keep", dir.path() / ".larkspan-1-0.partial/payload/a/link");
  EXPECT_EQ(remove_temp_dir(dir.path() / ".larkspan-1-0.partial").error().message(), "临时目录出现链接，保留供检查");
  // The file beside the link is still there, so the tree is searched for links before anything is
  // deleted.
  EXPECT_TRUE(fs::exists(dir.path() / ".larkspan-1-0.partial/payload/a/b"));
  // Removes the link itself and not the folder it points to.
  fs::remove(dir.path() / ".larkspan-1-0.partial/payload/a/link");
  EXPECT_TRUE(remove_temp_dir(dir.path() / ".larkspan-1-0.partial").ok());
  EXPECT_FALSE(fs::exists(dir.path() / ".larkspan-1-0.partial"));
  EXPECT_EQ(read_file(dir.path() / "keep/precious"), "p");
}

TEST(Journal, ReplacesItsRecordWholeAndRefusesALinkedFolder) {
  GameLayout g;
  OperationContext context = g.context();
  records::Report report;
  report.plan.id = "1-2-3";
  report.plan.action = Action::Recycle;
  records::Unit unit;
  unit.source = "/g/saves/W";
  unit.entries = {records::Entry{"", true, 0, std::nullopt, std::nullopt}};
  report.plan.units = {unit};
  ASSERT_TRUE(write_report(context, report).ok());
  const std::string first = read_file(g.data / "operations" / "1-2-3.json");
  // A record written before the first outcome is already complete JSON, with an empty list and
  // finished false, so a run that breaks off leaves a readable record.
  EXPECT_NE(first.find("\"outcomes\": [],\n  \"finished\": false\n}\n"), std::string::npos);
  // Missing optional values are written as null and not left out.
  EXPECT_NE(first.find("\"destination\": null"), std::string::npos);
  EXPECT_NE(first.find("\"modified_ms\": null"), std::string::npos);
  report.outcomes.push_back(records::Outcome{unit.source, std::nullopt, true, "移入回收站完成"});
  ASSERT_TRUE(write_report(context, report).ok());
  // The second write replaced the first record and left no temporary file beside it.
  EXPECT_EQ(names_in(g.data / "operations"), std::vector<std::string>{"1-2-3.json"});
  EXPECT_EQ(records::read_report(read_file(g.data / "operations" / "1-2-3.json")).value(), report);

  // The id becomes part of the file name, so this one would put the record in the data folder, one
  // level above the journal.
  report.plan.id = "../escape";
  Status escaped = write_report(context, report);
  ASSERT_FALSE(escaped.ok());
  EXPECT_EQ(escaped.error().message(), "无法解析路径：" + (g.data / "operations" / "../escape.json").string());
  EXPECT_FALSE(fs::exists(g.data / "escape.json"));

  // The journal folder becomes a link to a real one. The write has to fail, and the check on
  // "real" shows that nothing was written through the link.
  fs::rename(g.data / "operations", g.data / "real");
  fs::create_directory_symlink(g.data / "real", g.data / "operations");
  report.plan.id = "4-5-6";
  EXPECT_FALSE(write_report(context, report).ok());
  EXPECT_FALSE(fs::exists(g.data / "real" / "4-5-6.json"));
}

TEST(History, ListsTheNewestRecordsWithLeftoversAndUnreadableOnes) {
  GameLayout g;
  OperationContext context = g.context();
  // A missing journal folder and an empty one are told apart: the first gives the fixed text, the
  // second an empty string.
  EXPECT_EQ(*history_text(context), std::string(kEmptyHistoryText));
  fs::create_directory(context.journal_dir);
  EXPECT_EQ(*history_text(context), "");

  records::Report report;
  report.plan.action = Action::Copy;
  records::Unit unit;
  unit.source = "/g/saves/W";
  unit.destination = g.outside / "W";
  report.plan.units = {unit};
  report.outcomes = {records::Outcome{unit.source, unit.destination, false, "复制期间源文件变化，未提交目标"}};
  // Writes 31 records with the ids 1010-1-0 to 1040-1-0, one more than the history lists.
  for (int i = 0; i < 31; ++i) {
    report.plan.id = "10" + std::to_string(10 + i) + "-1-0";
    ASSERT_TRUE(write_report(context, report).ok());
  }
  // Named after the newest record and its unit 0, in the folder of that unit's destination, which
  // is how the history connects the leftover with its record.
  fs::create_directory(g.outside / ".larkspan-1040-1-0-0.partial");
  // Of these four only the first counts as a record: it is unreadable but sorts first and takes a
  // place in the list. The others have an extension in capitals, no name before the extension, or
  // the name of a temporary file.
  std::ofstream(context.journal_dir / "1099-bad.json") << "{\"plan\": 1} x";
  std::ofstream(context.journal_dir / "1098.JSON") << "x";
  std::ofstream(context.journal_dir / ".json") << "x";
  std::ofstream(context.journal_dir / ".1097.1.tmp") << "x";
  const std::string text = *history_text(context);
  EXPECT_TRUE(text.starts_with("\n记录不可读取 " + (context.journal_dir / "1099-bad.json").string() + "："));
  EXPECT_NE(text.find("\n1040-1-0 · 复制 · 未全部完成，请检查源、目标及临时副本\n计划源：/g/saves/W\n计划目标：" +
                      (g.outside / "W").string() + "\n未清理临时副本：" +
                      (g.outside / ".larkspan-1040-1-0-0.partial").string() +
                      "（请先核对原件和目标，再处理此目录）\n/g/saves/W → " + (g.outside / "W").string() +
                      "\n复制期间源文件变化，未提交目标\n"),
            std::string::npos);
  // The 29 readable records run from 1040 down to 1012, so 1011 is the first one left out.
  EXPECT_NE(text.find("1012-1-0"), std::string::npos);
  EXPECT_EQ(text.find("1011-1-0"), std::string::npos);  // 30 records: the bad one and 29 readable
  EXPECT_EQ(text.find("1098"), std::string::npos);
}

// Every action on a world kept on a disk served through FUSE on a block device (NTFS through ntfs-3g,
// exFAT), which has no rename that refuses to replace: the results are byte-identical, and the
// moved original goes into the disk's own trash.
class FuseDiskRunTest : public ::testing::TestWithParam<testing::FuseDisk::Kind> {};

TEST_P(FuseDiskRunTest, CopyRenameBackupMoveAndRestoreAWorld) {
  testing::FuseDisk disk(GetParam());
  // Where such a disk cannot be set up the test is skipped with the reason and does not fail.
  if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
  GameLayout g;
  // Puts the home trash in the temporary folder, away from the disk, so an item that went there by
  // mistake would be missing from the disk's own trash below.
  testing::ScopedEnv data_home("XDG_DATA_HOME", (g.temp.path() / "xdg").string());
  const fs::path top = disk.top();
  for (const char* dir : {"game/saves", "other/saves", "backups"}) fs::create_directories(top / dir);
  // Both game folders on the disk are registered as sources, since the steps below take worlds
  // from one and put them into the other.
  g.settings.sources.push_back(records::Source{top / "game", records::SourceKind::Custom, std::nullopt});
  g.settings.sources.push_back(records::Source{top / "other", records::SourceKind::Custom, std::nullopt});
  const fs::path saves = top / "game/saves";
  fs::create_directories(saves / "W/region");
  fs::create_directories(saves / "W/empty");
  // The explicit length of 8 keeps the zero byte and the text after it; without it the string
  // would end at the zero.
  std::ofstream(saves / "W/level.dat", std::ios::binary) << std::string("\x1f\x8b\0level", 8);
  std::ofstream(saves / "W/region/r.0.0.mca", std::ios::binary) << std::string(300000, 'r');
  std::ofstream(saves / "W/session.lock") << "lock";
  const auto whole = tree_bytes(saves / "W");
  auto without_lock = whole;
  without_lock.erase("session.lock");

  std::atomic<bool> cancel{false};
  RunServices services = default_run_services();
  // Throws on a refused preview, a failed run or a failed unit, so the steps below only need to
  // check the files. The plan is returned because the name of a backup folder contains its id.
  auto run = [&](Result<records::Plan> p) -> records::Plan {
    if (!p) throw std::runtime_error("preview: " + p.error().chain());
    RunResult result = run_plan(
        g.context(), *p, cancel, [](OperationEvent) {}, services);
    if (const auto* failed = std::get_if<RunFailed>(&result)) throw std::runtime_error(failed->message);
    const records::Report& report = std::get<RunFinished>(result).report;
    for (const records::Outcome& outcome : report.outcomes) {
      if (!outcome.success) throw std::runtime_error(outcome.message);
    }
    return *p;
  };
  // Plans against the state of the disk at the time of the call, so each step builds on the one
  // before and their order matters.
  auto act = [&](const fs::path& world, Action action, std::optional<fs::path> target, std::string name = "") {
    return run(build_plan(g.context(), {g.item(ItemKind::World, world, top / "game")}, action, target, name,
                          ConflictPolicy::Stop, VersionScope::JsonAndJar, cancel));
  };

  act(saves / "W", Action::Copy, top / "other/saves");
  EXPECT_EQ(tree_bytes(top / "other/saves/W"), without_lock);
  EXPECT_EQ(tree_bytes(saves / "W"), whole);

  act(saves / "W", Action::Rename, std::nullopt, "W2");
  EXPECT_EQ(names_in(saves), std::vector<std::string>{"W2"});
  // A rename keeps the whole folder, session.lock included, because nothing is copied.
  EXPECT_EQ(tree_bytes(saves / "W2"), whole);

  const records::Plan backup = act(saves / "W2", Action::Backup, top / "backups");
  const fs::path backup_folder = top / "backups" / ("W2.backup-" + backup.id);
  EXPECT_EQ(tree_bytes(backup_folder / "content/W2"), without_lock);

  // The earlier copy is called W and this world W2, so the two do not clash in the same target
  // folder.
  act(saves / "W2", Action::Move, top / "other/saves");
  EXPECT_EQ(tree_bytes(top / "other/saves/W2"), without_lock);
  EXPECT_EQ(tree_bytes(top / "other/saves/W"), without_lock);
  EXPECT_FALSE(fs::exists(saves / "W2"));
  // On a disk other than the home one, the trash is a folder at the top of that disk, named with
  // the user's id.
  const fs::path trashed = top / (".Trash-" + std::to_string(::getuid())) / "files/W2";
  EXPECT_EQ(tree_bytes(trashed), whole);

  // The Move has freed the name W2, so the restore meets no conflict under ConflictPolicy::Stop.
  run(build_restore_plan(g.context(), backup_folder, saves, ConflictPolicy::Stop, cancel));
  EXPECT_EQ(tree_bytes(saves / "W2"), without_lock);
  EXPECT_EQ(tree_bytes(backup_folder / "content/W2"), without_lock);
}

// Runs the whole chain once for each disk type.
INSTANTIATE_TEST_SUITE_P(Disks, FuseDiskRunTest,
                         ::testing::Values(testing::FuseDisk::Kind::Ntfs, testing::FuseDisk::Kind::Exfat),
                         [](const ::testing::TestParamInfo<testing::FuseDisk::Kind>& info) {
                           // The returned text becomes part of the test's name, where GoogleTest
                           // accepts only letters, digits and underscores, and each name has to be
                           // unique.
                           return info.param == testing::FuseDisk::Kind::Ntfs ? std::string("Ntfs")
                                                                              : std::string("Exfat");
                         });

}  // namespace
}  // namespace larkspan::operations
