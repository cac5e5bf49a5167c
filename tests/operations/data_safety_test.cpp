// Crash and fault tests of the execution road: a run that fails at the n-th write, rename or flush,
// or a child process killed at a random moment, must leave every source as it was (a moved source
// only in the recycle place, and only once its copy was committed), no target under its final name
// unless it is complete, and nothing else behind but the program's staging folders.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "operations/plan_builder.hpp"
#include "operations/run.hpp"
#include "ops_fixture.hpp"
#include "platform/fileops_fault.hpp"
#include "records/operation.hpp"

namespace larkspan::operations {
namespace {

using records::Action;
using records::ItemKind;
using testing::GameLayout;
using testing::names_in;
using testing::read_file;
using testing::tree_bytes;
namespace fs = std::filesystem;

struct Scenario {
  GameLayout g;
  records::Plan plan;
  std::map<fs::path, std::map<std::string, std::string>> originals;
  std::vector<std::string> parent_names_before;

  Scenario(Action action, std::size_t file_bytes) {
    g.temp.mkdir("other/saves");
    g.settings.sources.push_back(records::Source{g.temp.path() / "other", records::SourceKind::Custom, std::nullopt});
    std::vector<records::Item> items;
    for (const std::string name : {"A", "B"}) {
      g.temp.write("custom/saves/" + name + "/level.dat", "level " + name);
      g.temp.write("custom/saves/" + name + "/session.lock", "lock");
      for (int i = 0; i < 3; ++i) {
        g.temp.write("custom/saves/" + name + "/region/r." + std::to_string(i) + ".mca",
                     std::string(file_bytes + i, static_cast<char>('a' + i)));
      }
      g.temp.mkdir("custom/saves/" + name + "/data");
      items.push_back(g.item(ItemKind::World, g.game / "saves" / name));
      originals[g.game / "saves" / name] = tree_bytes(g.game / "saves" / name);
    }
    std::atomic<bool> cancel{false};
    auto built = build_plan(g.context(), items, action,
                            action == Action::Backup ? g.outside : g.temp.path() / "other" / "saves", "",
                            ConflictPolicy::Stop, VersionScope::JsonAndJar, cancel);
    if (!built) throw std::runtime_error(built.error().chain());
    plan = std::move(built).value();
    parent_names_before = names_in(target_parent());
  }

  fs::path target_parent() const { return plan.units[0].destination->parent_path(); }

  RunResult run() {
    std::atomic<bool> cancel{false};
    RunServices services = g.services();
    return run_plan(g.context(), plan, cancel, EventSender(), services);
  }

  // The checks after any interruption. Returns how many units are committed.
  int check() {
    int committed = 0;
    std::set<std::string> allowed(parent_names_before.begin(), parent_names_before.end());
    for (const records::Unit& unit : plan.units) {
      const auto& original = originals.at(unit.source);
      auto without_lock = original;
      without_lock.erase("session.lock");
      const fs::path destination = *unit.destination;
      allowed.insert(destination.filename().string());
      const bool has_target = fs::exists(fs::symlink_status(destination));
      if (has_target) {
        ++committed;
        if (plan.action == Action::Backup) {
          EXPECT_EQ(tree_bytes(destination / "content" / unit.source.filename()), without_lock);
          auto manifest = records::read_backup(read_file(destination / "larkspan-backup.json"));
          EXPECT_TRUE(manifest.ok());
          if (manifest.ok()) EXPECT_EQ(manifest->entries, unit.entries);
        } else {
          EXPECT_EQ(tree_bytes(destination), without_lock) << destination;
        }
      }
      if (fs::exists(unit.source)) {
        EXPECT_EQ(tree_bytes(unit.source), original) << unit.source;
      } else {
        // Only a move recycles its source, only after the commit, and never loses it.
        EXPECT_EQ(plan.action, Action::Move);
        EXPECT_TRUE(has_target) << "source gone without a committed copy: " << unit.source;
        bool found = false;
        for (const auto& e : fs::directory_iterator(g.trash)) found = found || tree_bytes(e.path()) == original;
        EXPECT_TRUE(found) << "recycled source not intact: " << unit.source;
      }
    }
    for (const std::string& name : names_in(target_parent())) {
      const bool staging = name.starts_with(".larkspan-") && name.ends_with(".partial");
      EXPECT_TRUE(staging || allowed.count(name)) << "unexpected entry " << name;
    }
    return committed;
  }
};

class FaultInjection : public ::testing::TestWithParam<std::tuple<Action, platform::FaultStep>> {};

TEST_P(FaultInjection, EveryFailingStepLeavesDataSafe) {
  const auto [action, step] = GetParam();
  bool completed = false;
  for (uint64_t n = 1; n <= 400 && !completed; ++n) {
    Scenario s(action, 70000);
    platform::fault_arm(step, n);
    RunResult result = s.run();
    platform::fault_reset();
    SCOPED_TRACE("fault at step " + std::to_string(n));
    const int committed = s.check();
    if (const auto* finished = std::get_if<RunFinished>(&result)) {
      completed = finished->report.finished;
      if (completed) EXPECT_EQ(committed, 2);
    }
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(completed) << "the run never got past the injected faults";
}

INSTANTIATE_TEST_SUITE_P(Steps, FaultInjection,
                         ::testing::Combine(::testing::Values(Action::Copy, Action::Move, Action::Backup),
                                            ::testing::Values(platform::FaultStep::Write, platform::FaultStep::Rename,
                                                              platform::FaultStep::Flush, platform::FaultStep::Trash,
                                                              platform::FaultStep::Close)));

// A close that reports a write error (as a network file system may) is a failed write: the file
// that was being written is not trusted. Close #1 is the journal's first record, #2 the first
// copied file, so the first unit fails and nothing of it is committed.
TEST(FailingClose, ACopiedFileWhoseCloseFailsIsNotCommitted) {
  Scenario s(Action::Copy, 1000);
  platform::fault_arm(platform::FaultStep::Close, 2);
  RunResult result = s.run();
  platform::fault_reset();
  const auto* finished = std::get_if<RunFinished>(&result);
  ASSERT_NE(finished, nullptr);
  ASSERT_EQ(finished->report.outcomes.size(), 1u);
  EXPECT_FALSE(finished->report.outcomes[0].success);
  EXPECT_EQ(finished->report.outcomes[0].message, "Input/output error (os error 5)");
  EXPECT_FALSE(fs::exists(fs::symlink_status(*s.plan.units[0].destination)));
  EXPECT_EQ(s.check(), 0);
}

TEST(FailingClose, AJournalRecordWhoseCloseFailsIsNotPublished) {
  Scenario s(Action::Copy, 1000);
  platform::fault_arm(platform::FaultStep::Close, 1);
  RunResult result = s.run();
  platform::fault_reset();
  const auto* failed = std::get_if<RunFailed>(&result);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->message, "文件操作失败：Input/output error (os error 5)；请查看操作记录和真实路径");
  EXPECT_FALSE(fs::exists(s.g.data / "operations" / (s.plan.id + ".json")));
  EXPECT_EQ(s.check(), 0);
}

TEST(KilledRun, ARunKilledAtAnyMomentLeavesDataSafe) {
  std::mt19937 random(12345);
  for (Action action : {Action::Copy, Action::Move, Action::Backup}) {
    // How long an undisturbed run takes, so that the kills land across all of it.
    Scenario timing(action, 1 << 19);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(std::holds_alternative<RunFinished>(timing.run()));
    const auto length = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    for (int round = 0; round < 8; ++round) {
      Scenario s(action, 1 << 19);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        s.run();
        ::_exit(0);
      }
      std::uniform_int_distribution<long> delay(0, length.count());
      std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
      ::kill(child, SIGKILL);
      int status = 0;
      ::waitpid(child, &status, 0);
      SCOPED_TRACE("round " + std::to_string(round));
      s.check();
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace larkspan::operations
