// The window's first list, read by the controller before the window asks for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/controller_harness.hpp"
#include "app/controller_state.hpp"
#include "app/opening_list.hpp"
#include "index/index.hpp"
#include "index/item_store.hpp"
#include "paths/paths.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::app::test {
namespace {

// Stores a few worlds and mods in an index on disk, reads the first list ahead and checks when it
// may answer the first command. read_opening_list fills an optional; take_opening_list hands the
// list out if command, query and index still match, and the optional is empty afterwards either
// way. The fixture tests these two on a bare Controller, while the last test runs the whole
// controller through ControllerHarness. store opens the index file separately, which is how a test
// changes the index behind the controller's back. Item ids are made of kind and path, so equal
// input gives equal ids.
records::Item item(records::ItemKind kind, const std::string& folder) {
  records::Item item;
  item.kind = kind;
  item.source = "/games/mc";
  item.root = item.source;
  item.folder = folder;
  item.name = folder;
  item.path = std::filesystem::path("/games/mc/saves") / folder;
  item.id = std::string(records::item_kind_index_text(kind)) + ":" + paths::compare_key(item.path);
  item.ownership = "共享目录 / 根目录文件";
  item.metadata_status = "已读取 level.dat";
  return item;
}

// The list asked for throughout: worlds without a search text. Reading ahead and the first command
// have to use equal queries, or the list is dropped.
ItemQuery worlds_query() {
  ItemQuery query;
  query.kind = static_cast<uint8_t>(records::ItemKind::World);
  return query;
}

// Sorted, so that comparisons do not depend on the order in which the index returns its items.
std::vector<std::string> names(const records::ListedItems& items) {
  std::vector<std::string> out;
  for (const records::Item& i : items.to_items()) out.push_back(i.name);
  std::sort(out.begin(), out.end());
  return out;
}

// Items already in the index stay: storing Beta after Alpha leaves both. An ASSERT that fails here
// returns from this helper only, and the calling test goes on.
void store(const std::filesystem::path& index_path, const std::vector<records::Item>& items) {
  auto index = index::open(index_path);
  ASSERT_TRUE(index.ok()) << index.error().chain();
  ASSERT_TRUE(index::store_items(*index, items, 1).ok());
}

// A controller's state on an index holding two worlds and a mod, without its thread.
class OpeningListTest : public ::testing::Test {
 protected:
  OpeningListTest() {
    store(index_path_, {item(records::ItemKind::World, "Alpha"), item(records::ItemKind::World, "Beta"),
                        item(records::ItemKind::Mod, "gears.jar")});
    auto opened = index::open(index_path_);
    // ASSERT_TRUE contains a return statement that a constructor does not allow, so EXPECT_TRUE
    // has to do.
    EXPECT_TRUE(opened.ok());
    // The command receiver is a local and ends with the constructor. No thread takes commands
    // here; the tests pass them to take_opening_list directly.
    auto [commands, command_receiver] = platform::make_channel<Command>();
    auto [events, event_receiver] = platform::make_channel<Event>();
    events_.emplace(std::move(event_receiver));
    // The values are positional and the three flags have the same type, so swapping two of them
    // would still compile.
    controller_.emplace(Controller{std::move(opened).value(),
                                   records::Settings{},
                                   index_path_,
                                   std::move(events),
                                   std::move(commands),
                                   std::make_shared<std::atomic<bool>>(false),
                                   std::make_shared<std::atomic<bool>>(false),
                                   std::make_shared<std::atomic<bool>>(false),
                                   nullptr,
                                   &platform::system_process_starter(),
                                   launchers::kLaunchWait,
                                   {},
                                   false,
                                   std::nullopt,
                                   {},
                                   std::make_shared<index::WriteTurns>()});
  }

  Controller& c() { return *controller_; }

  // The declaration order matters: index_path_ is built from dir_, and destruction runs backwards,
  // so the controller goes before its event receiver and before the folder that holds its index.
  testing::TempDir dir_;
  std::filesystem::path index_path_ = dir_.path() / "index.db";
  std::optional<EventReceiver> events_;
  std::optional<Controller> controller_;
};

TEST_F(OpeningListTest, TheFirstCommandAskingForTheSameListIsAnsweredWithItsGenerationOnce) {
  std::optional<OpeningList> opening = read_opening_list(c(), worlds_query());
  ASSERT_TRUE(opening.has_value());
  // The list was read before any command existed, so the 7 expected below can only come from this
  // command.
  const Command first = command::ReloadItems{7, worlds_query()};
  std::optional<event::ItemList> answer = take_opening_list(opening, c().index, first);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->generation, 7u);
  EXPECT_EQ(names(answer->items), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(answer->stats.worlds, 2u);
  // The counts cover the whole index and not only the query: the mod is counted although the list
  // holds worlds.
  EXPECT_EQ(answer->stats.mods, 1u);
  // Given once: the next list is read again.
  EXPECT_FALSE(opening.has_value());
  EXPECT_FALSE(take_opening_list(opening, c().index, first).has_value());
}

// Whatever the first command is, a list read ahead that would not be its true answer is dropped.
TEST_F(OpeningListTest, AnotherListAnotherCommandOrAChangedIndexDropsIt) {
  ItemQuery mods = worlds_query();
  mods.kind = static_cast<uint8_t>(records::ItemKind::Mod);
  ItemQuery searched = worlds_query();
  // "Alp" is part of Alpha but not of Beta, so the list of both worlds would be a wrong answer to
  // this search.
  searched.text = "Alp";
  struct Case {
    const char* what;
    std::function<Command()> first;  // commands cannot be copied
    bool change_index;
  };
  const std::vector<Case> cases = {
      {"another page's list",
       [&] {
         return Command{command::ReloadItems{1, mods}};
       },
       false},
      {"a search typed before the first list",
       [&] {
         return Command{command::ReloadItems{1, searched}};
       },
       false},
      {"another command first", [] { return Command{command::Refresh{}}; }, false},
      {"a list of an index another connection changed since",
       [] {
         return Command{command::ReloadItems{1, worlds_query()}};
       },
       true},
  };
  // Gives each world added by a case its own name. One case changes the index, hence the single
  // "Added 1" in the last check.
  int added = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Read anew for each case, since the case before has emptied its optional.
    std::optional<OpeningList> opening = read_opening_list(c(), worlds_query());
    ASSERT_TRUE(opening.has_value());
    // The change has to fall between reading ahead and taking the list; made earlier, it would
    // already be in the list and nothing would be out of date.
    if (test.change_index) store(index_path_, {item(records::ItemKind::World, "Added " + std::to_string(++added))});
    EXPECT_FALSE(take_opening_list(opening, c().index, test.first()).has_value());
    EXPECT_FALSE(opening.has_value());
  }
  // The list read again holds the world the other connection added.
  auto fresh = read_item_list(c(), worlds_query());
  ASSERT_TRUE(fresh.ok());
  EXPECT_EQ(names(fresh->items), (std::vector<std::string>{"Added 1", "Alpha", "Beta"}));
}

// The whole controller: its first answer is the list read at start, its later ones are read when asked.
TEST(OpeningListControllerTest, TheFirstListIsTheOneReadAtStartAndLaterListsAreReadAgain) {
  testing::TempDir dir;
  const auto data = dir.mkdir("data");
  // The index must be filled before the harness is created, because the controller reads its
  // opening list at start.
  store(data / "index.db", {item(records::ItemKind::World, "Alpha"), item(records::ItemKind::Mod, "gears.jar")});
  ControllerHarness h(ControllerHarness::Options{.data_dir = data, .opening_query = worlds_query()});
  ASSERT_NE(h.wait_for<event::SettingsChanged>(), nullptr);
  h.send(command::ReloadItems{1, worlds_query()});
  const auto* first = h.wait_for<event::ItemList>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->generation, 1u);
  EXPECT_EQ(names(first->items), (std::vector<std::string>{"Alpha"}));

  // Beta arrives after the first answer, so a second list without it would be the opening list
  // used twice.
  store(data / "index.db", {item(records::ItemKind::World, "Beta")});
  h.mark();
  h.send(command::ReloadItems{2, worlds_query()});
  const auto* second = h.wait_for<event::ItemList>();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->generation, 2u);
  EXPECT_EQ(names(second->items), (std::vector<std::string>{"Alpha", "Beta"}));
}

}  // namespace
}  // namespace larkspan::app::test
