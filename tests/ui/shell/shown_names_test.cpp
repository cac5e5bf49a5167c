// Names and paths from the disk in the window's texts: a name that reorders its letters or breaks its
// line is shown with those characters as visible marks, in the rows, the detail panel and the
// operation preview, while the list keeps the item's real path to act on.
#include <gtest/gtest.h>

#include "operations/plan_basics.hpp"
#include "shell/content_rows.hpp"
#include "shell/item_details.hpp"
#include "window/main_window.hpp"

namespace larkspan::ui::shell {
namespace {

struct Case {
  const char* folder;
  const char* name;
  QString shown_name;
  QString shown_path;
};

const Case kCases[] = {
    // "abcexe.jpg" on screen without the marks.
    {"abc\u202Egpj.exe\u202C", "abc\u202Egpj.exe\u202C", QStringLiteral("abc<U+202E>gpj.exe<U+202C>"),
     QStringLiteral("/mc/saves/abc<U+202E>gpj.exe<U+202C>")},
    {"two\nlines", "two\nlines", QStringLiteral("two<U+000A>lines"), QStringLiteral("/mc/saves/two<U+000A>lines")},
    {"w", "\u05E2\u05D5\u05DC\u05DD 2", QStringLiteral("\u2068\u05E2\u05D5\u05DC\u05DD 2\u2069"),
     QStringLiteral("/mc/saves/w")},
};

records::Item world(const Case& c) {
  records::Item item;
  item.kind = records::ItemKind::World;
  item.path = std::filesystem::path("/mc/saves") / c.folder;
  item.id = "world:" + item.path.string();
  item.name = c.name;
  item.root = "/mc";
  item.ownership = "共享目录";
  item.metadata_status = "已读取";
  return item;
}

TEST(ShownNames, RowsDetailsAndPreviewsShowLayoutCharactersAsMarks) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.shown_name.toStdString());
    MainWindow win;
    const records::Item item = world(c);

    const ContentRowData row = RowBuilder(win).build(records::ItemView::of(item), "key");
    EXPECT_EQ(row.title, c.shown_name);
    EXPECT_EQ(row.path, c.shown_path);
    EXPECT_EQ(row.id, QString::fromStdString(item.id)) << "the id names the real folder";

    UiState state;
    fill_item_details(win, state, item);
    EXPECT_EQ(win.detail_title(), c.shown_name);
    EXPECT_TRUE(win.detail_text().contains(QStringLiteral("真实路径\n") + c.shown_path + QStringLiteral("\n\n")))
        << win.detail_text().toStdString();

    records::Plan plan;
    plan.action = records::Action::Backup;
    plan.units.push_back({item.id, item.kind, item.path, std::filesystem::path("/backups") / c.folder, {}, false, {}});
    const QString preview = QString::fromStdString(operations::describe_plan(plan, false));
    EXPECT_TRUE(preview.contains(QStringLiteral("源：") + c.shown_path + QStringLiteral("\n"))) << preview.toStdString();
  }
}

}  // namespace
}  // namespace larkspan::ui::shell
