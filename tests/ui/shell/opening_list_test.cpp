// The first list of a started window: the controller reads it ahead, before the window has loaded.
#include <QTest>

#include <gtest/gtest.h>

#include "index/index.hpp"
#include "index/item_store.hpp"
#include "paths/paths.hpp"
#include "running_shell.hpp"
#include "shell/item_query.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::ui::shell {
namespace {

// The list read ahead is used only when it is the one the loaded window asks for first; a query the
// window builds differently (another opening page, a sort or filter chosen by default) would leave
// every start waiting for its list again.
TEST(OpeningList, TheLoadedWindowAsksFirstForTheListTheControllerReadsAheadAndShowsIt) {
  testing::TempDir dir;
  const auto data = dir.mkdir("data");
  {
    auto index = index::open(data / "index.db");
    ASSERT_TRUE(index.ok());
    records::Item world;
    world.kind = records::ItemKind::World;
    world.source = "/games/mc";
    world.root = world.source;
    world.folder = "Alpha";
    world.name = "Alpha";
    world.path = "/games/mc/saves/Alpha";
    world.id = "world:" + paths::compare_key(world.path);
    world.ownership = "共享目录 / 根目录文件";
    ASSERT_TRUE(index::store_items(*index, {world}, 1).ok());
  }
  RunningShell shell(data / "index.db");
  ASSERT_TRUE(shell.ok());
  // Nothing in this test changes the query, so every list the window asks for (a refresh's end asks
  // again) is the one it asked for first.
  std::optional<app::ItemQuery> first;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto state = shell.state();
        if (state && (*state)->query_generation >= 1) first = (*state)->last_query;
        return first.has_value();
      },
      60000));
  const app::ItemQuery expected = opening_item_query();
  EXPECT_EQ(first->kind, expected.kind);
  EXPECT_EQ(first->sort, expected.sort);
  EXPECT_TRUE(*first == expected) << "the first query has a text, filter or switch the one read ahead has not";
  QQuickItem* list = shell.item("contentList");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return list->property("count").toInt() == 1; }, 60000));
}

}  // namespace
}  // namespace larkspan::ui::shell
