// Each task command starts its task, reports progress and its final event, and releases the task flag.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/controller_fixture.hpp"
#include "app/controller_harness.hpp"
#include "index/index.hpp"
#include "operations/history.hpp"

namespace larkspan::app::test {
namespace {

TEST(ControllerTasksTest, EachTaskReportsProgressAndItsResultAndReleasesTheTaskFlag) {
  ControllerHarness h;
  testing::TempDir dir;
  const auto root = make_root(dir, "mc", 2);
  add_and_refresh(h, root);

  // Refresh.
  h.mark();
  h.send(command::Refresh{});
  ASSERT_NE(h.wait_for<event::Progress>(), nullptr);
  ASSERT_NE(h.wait_for<event::Status>([](const auto& s) { return s.text.starts_with("扫描完成："); }), nullptr);
  ASSERT_TRUE(h.wait_idle());

  // Storage analysis, answered with the command's own request number (a walk this small ends before
  // its first progress report is due).
  h.mark();
  h.send(command::AnalyzeSpace{42, {root}});
  ASSERT_NE(h.wait_for<event::TaskRunning>([](const auto& t) { return t.running; }), nullptr);
  const auto* tree = h.wait_for<event::SpaceResult>([](const auto& r) { return r.generation == 42; });
  ASSERT_NE(tree, nullptr);
  EXPECT_GT(tree->tree.files, 0u);
  ASSERT_TRUE(h.wait_idle());

  // Duplicates: the two identical resource packs.
  h.mark();
  h.send(command::FindDuplicates{});
  ASSERT_NE(h.wait_for<event::Progress>(), nullptr);
  const auto* duplicates = h.wait_for<event::DuplicateResult>();
  ASSERT_NE(duplicates, nullptr);
  EXPECT_EQ(duplicates->rows.size(), 2u);
  ASSERT_TRUE(h.wait_idle());

  // Operation preview: a backup of the world into a folder outside the registered directories.
  const auto list = reload(h, 1);
  ASSERT_NE(list, nullptr);
  const std::vector<records::Item> items = list->items.to_items();
  auto world = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.kind == records::ItemKind::World; });
  ASSERT_NE(world, items.end());
  const auto backups = dir.mkdir("backups");
  h.mark();
  OperationRequest request;
  request.action = records::Action::Backup;
  request.item_ids = {world->id};
  request.target = backups;
  request.new_name = "World A";
  request.fingerprint = "fp-1";
  h.send(command::PreviewOperation{request});
  const auto* ready = h.wait_for<event::PreviewReady>();
  ASSERT_NE(ready, nullptr) << "no preview";
  EXPECT_EQ(ready->fingerprint, "fp-1");
  ASSERT_EQ(ready->plan->units.size(), 1u);
  records::Plan plan = *ready->plan;
  ASSERT_TRUE(h.wait_idle());

  // Execution: the report comes back through the controller, which ends the task.
  h.mark();
  h.send(command::ExecuteOperation{plan});
  ASSERT_NE(h.wait_for<event::HistoryText>([](const auto& t) { return t.text != operations::kEmptyHistoryText; }),
            nullptr);
  ASSERT_NE(h.wait_for<event::OperationReset>(), nullptr);
  ASSERT_NE(h.wait_for<event::Status>([](const auto& s) { return s.text.starts_with("备份：1 / 1 项完成；"); }), nullptr);
  ASSERT_NE(h.wait_for<event::Issue>(), nullptr);
  ASSERT_TRUE(h.wait_idle());
  bool backed_up = false;
  for (const auto& entry : std::filesystem::directory_iterator(backups)) {
    backed_up = backed_up || entry.path().filename().string().starts_with("World A.backup-");
  }
  EXPECT_TRUE(backed_up);
  // The touched paths are refreshed incrementally once the controller is idle.
  ASSERT_NE(h.wait_status("正在发现目录…"), nullptr);
  ASSERT_TRUE(h.wait_idle());
}

TEST(ControllerTasksTest, APreviewOfAVanishedItemFailsAndLeavesNoTaskRunning) {
  ControllerHarness h;
  h.mark();
  OperationRequest request;
  request.item_ids = {"world:/nowhere"};
  h.send(command::PreviewOperation{request});
  ASSERT_NE(h.wait_status("操作失败：所选条目已失效，请刷新"), nullptr);
  ASSERT_NE(h.wait_for<event::OperationMessage>(
                [](const auto& m) { return m.text == "操作失败：所选条目已失效，请刷新"; }),
            nullptr);
  ASSERT_TRUE(h.wait_idle());
  // The flag is free: the next task starts.
  h.mark();
  h.send(command::FindDuplicates{});
  ASSERT_NE(h.wait_for<event::DuplicateResult>(), nullptr);
}

// The files of a finished operation stay changed whatever happens to the settings: the units are
// reported as usual and a failed save of the bindings is one more line, never a failed operation.
TEST(ControllerTasksTest, AFinishedOperationWhoseSettingsCannotBeSavedReportsItsUnitsAndTheSaveAsALine) {
  ControllerHarness h(ControllerHarness::Options{.watching = false});
  ASSERT_NE(h.wait_for<event::SettingsChanged>(), nullptr);
  {
    auto index = index::open(h.index_path());
    ASSERT_TRUE(index.ok());
    for (const char* when : {"INSERT", "UPDATE"}) {
      const std::string trigger = std::string("CREATE TRIGGER refuse_") + when + " BEFORE " + when +
                                  " ON settings BEGIN SELECT RAISE(ABORT, 'settings are read-only'); END";
      ASSERT_TRUE(index->connection().exec(trigger.c_str()).ok());
    }
  }
  const std::string unit_line = "/games/a.zip：已复制";
  const std::string save_line = "文件已完成，但启动关联未能保存：";  // then the database's own text
  for (bool finished : {true, false}) {
    records::Report report;
    report.plan.action = records::Action::Copy;
    report.plan.units.resize(1);
    report.plan.units[0].source = "/games/a.zip";
    report.outcomes = {records::Outcome{"/games/a.zip", std::filesystem::path("/games/b.zip"), true, "已复制"}};
    report.finished = finished;
    auto [guard_events, guard_receiver] = platform::make_channel<Event>();
    auto running = std::make_shared<std::atomic<bool>>(true);

    h.mark();
    h.send(command::OperationFinished{std::move(report), TaskGuard(guard_events, running)});
    h.send(command::CopyToClipboard{"sync"});
    ASSERT_NE(h.wait_status("已复制到剪贴板"), nullptr) << finished;
    EXPECT_FALSE(running->load()) << "the task ends";
    bool summary = false;
    for (const Event* e : h.since_mark()) {
      if (const auto* status = std::get_if<event::Status>(e)) {
        EXPECT_FALSE(status->text.starts_with("操作失败")) << status->text;
        summary = summary || status->text.starts_with("复制：1 / 1 项完成；" + unit_line + "；" + save_line);
      }
      if (const auto* message = std::get_if<event::OperationMessage>(e)) {
        EXPECT_FALSE(finished) << "the dialog has closed: " << message->text;
        EXPECT_TRUE(message->text.starts_with(unit_line + "\n\n" + save_line)) << message->text;
      }
    }
    EXPECT_TRUE(summary) << finished;
    ASSERT_NE(h.wait_for<event::Issue>([&](const auto& i) {
      return i.text.starts_with(save_line) && i.text.find("settings are read-only") != std::string::npos;
    }),
              nullptr)
        << finished;
    ASSERT_NE(h.wait_for<event::HistoryText>(), nullptr) << finished;
  }
}

}  // namespace
}  // namespace larkspan::app::test
