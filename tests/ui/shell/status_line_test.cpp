// What the status line keeps on show: a result of the user's action until the user acts again, the
// operation dialog's preview texts only while the dialog is open, and the notices that must be seen
// until the user dismisses them.
#include "operation_fixture.hpp"

#include "shell/frame_handlers.hpp"
#include "shell/status_line.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {
namespace {

using app::event::StatusKind;

class StatusLine : public OperationFixture {
 protected:
  StatusLine() {
    install_frame_handlers(win_, HandlerParts{&win_, &state_, *sender_, cancel_, [this] { return now_; }});
  }

  void status(std::string text, StatusKind kind) {
    send(app::event::Status{std::move(text), kind});
    tick();
  }
  void user_acts() { release_status(state()); }
};

TEST_F(StatusLine, AResultStaysUntilTheUserActsWhileTheRefreshReportsGoBehindIt) {
  const QString result = QStringLiteral("重命名：1 / 1 项完成；/games/a：完成");
  status("重命名：1 / 1 项完成；/games/a：完成", StatusKind::Result);
  // The refresh the operation set off reports its progress and its end.
  send(app::event::TaskRunning{true});
  send(app::event::Progress{"正在扫描", 0.5f});
  status("扫描完成：2 个条目", StatusKind::Background);
  EXPECT_EQ(win_.status_text(), result);
  EXPECT_DOUBLE_EQ(win_.progress_fraction(), 0.5) << "the strip still says a task runs";
  EXPECT_TRUE(win_.busy());

  // A language switch shows the result again, not the report behind it.
  records::Settings english;
  english.english = true;
  send(app::event::SettingsChanged{english});
  tick();
  EXPECT_EQ(state().last_status, "重命名：1 / 1 项完成；/games/a：完成");
  EXPECT_FALSE(win_.status_text().startsWith(QStringLiteral("Scan"))) << win_.status_text().toStdString();

  user_acts();
  status("扫描完成：2 个条目", StatusKind::Background);
  EXPECT_EQ(win_.status_text(), QStringLiteral("Scan complete: 2 items"));
  // With nothing held the reports follow each other; a new result takes over at once.
  status("正在发现目录…", StatusKind::Background);
  EXPECT_EQ(state().last_status, "正在发现目录…");
  status("已复制到剪贴板", StatusKind::Result);
  status("扫描完成：3 个条目", StatusKind::Background);
  EXPECT_EQ(state().last_status, "已复制到剪贴板");
}

TEST_F(StatusLine, ThePreviewsTextsGoWhenTheDialogClosesWithoutRunning) {
  status("已复制到剪贴板", StatusKind::Result);
  user_acts();
  status("扫描完成：3 个条目", StatusKind::Background);

  const struct {
    const char* what;
    std::function<void()> show;
  } cases[] = {
      {"a ready preview", [&] { reach_ready_preview(); }},
      {"a failed preview",
       [&] {
         win_.set_target_item_id(QStringLiteral("world:b"));
         win_.open_operation_dialog(ui::OperationAction::Copy, true);
         status("正在检查真实路径、文件数和完整哈希…", StatusKind::Preview);
         send(app::event::OperationMessage{"预览失败：目标文件夹不存在", true});
         tick();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString before = win_.status_text();
    c.show();
    ASSERT_NE(win_.status_text(), before);
    // Escape and the close button both end in this callback.
    win_.cancel_or_close_operation();
    EXPECT_FALSE(win_.operation_dialog_open());
    EXPECT_EQ(win_.status_text(), before);
    // The restored status is what it was: a refresh report that later reports replace.
    status("扫描完成：4 个条目", StatusKind::Background);
    EXPECT_EQ(win_.status_text(), QStringLiteral("扫描完成：4 个条目"));
    (void)sent();
  }

  // A preview's late text for a closed dialog shows nothing; a run's result stays after its dialog.
  status("正在检查真实路径、文件数和完整哈希…", StatusKind::Preview);
  EXPECT_EQ(win_.status_text(), QStringLiteral("扫描完成：4 个条目"));
  reach_ready_preview();
  send(app::event::OperationReset{});
  send(app::event::Status{"复制：1 / 1 项完成；/games/b：完成"});
  tick();
  win_.cancel_or_close_operation();
  EXPECT_EQ(state().last_status, "复制：1 / 1 项完成；/games/b：完成");
}

TEST_F(StatusLine, ANoticeStaysUntilDismissedInTheUsersLanguage) {
  const std::string aside = "索引文件已损坏，已新建索引；旧文件（含收藏、标签和设置）保留在：/data/index.db.damaged";
  const std::string kept = "设置无法读取，已改用默认设置；原设置已原样保存在：/data/settings.json";
  const QString before = win_.status_text();
  status(aside, StatusKind::Notice);
  status(kept, StatusKind::Notice);
  status(kept, StatusKind::Notice);
  const QString both = QString::fromStdString(aside + "\n" + kept);
  EXPECT_EQ(win_.notice_text(), both) << "each notice once";
  // The start-up refresh that follows and the user's next steps leave the notices on show; the status
  // line goes on with its own texts and does not say a notice a second time.
  EXPECT_EQ(win_.status_text(), before);
  status("扫描完成：0 个条目", StatusKind::Background);
  EXPECT_EQ(win_.status_text(), QStringLiteral("扫描完成：0 个条目"));
  user_acts();
  status("扫描完成：0 个条目", StatusKind::Background);
  status("已复制到剪贴板", StatusKind::Result);
  EXPECT_EQ(win_.notice_text(), both);

  records::Settings english;
  english.english = true;
  send(app::event::SettingsChanged{english});
  tick();
  EXPECT_TRUE(win_.notice_text().startsWith(QStringLiteral("The index file was damaged")))
      << win_.notice_text().toStdString();
  EXPECT_EQ(win_.notice_text().count(QLatin1Char('\n')), 1);

  win_.dismiss_notice();
  EXPECT_TRUE(win_.notice_text().isEmpty());
  send(app::event::SettingsChanged{english});
  tick();
  EXPECT_TRUE(win_.notice_text().isEmpty()) << "a dismissed notice does not come back";
}

}  // namespace
}  // namespace larkspan::ui::shell
