/*
 * Checks how a space tree is put together, mostly from hand-written inputs: the category of a
 * path, the node budget, the builder that turns walk events into nodes, the progress reports and
 * the merge of a walker's subtree into the main tree. Bytes go to single nodes first and
 * directories get their totals only when sum_totals runs, so it has to come after the last event
 * and before a merge. The root list tests at the end work on real directories.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "space/progress.hpp"
#include "space/roots.hpp"
#include "space/space_tree.hpp"
#include "space/tree_builder.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::space {
namespace {

namespace fs = std::filesystem;

// The deepest component that matches decides, so in /g/saves/World/datapacks/x.zip datapacks wins
// over saves. Whole names are compared without regard to case, which is why SAVES counts and modsx
// does not. The content folder itself belongs to its category too.
TEST(ClassifyPath, InnermostContentFolderDecides) {
  struct Case {
    const char* path;
    SpaceCategory expected;
  };
  const Case cases[] = {
      {"/g/saves/World/datapacks/x.zip", SpaceCategory::DataPack},
      {"/g/SAVES/World/level.dat", SpaceCategory::World},
      {"/g/Mods/a.jar", SpaceCategory::Mod},
      {"/g/resourcepacks/p.zip", SpaceCategory::ResourcePack},
      {"/g/shaderpacks", SpaceCategory::ShaderPack},
      {"/g/logs/latest.log", SpaceCategory::Other},
      {"/g/modsx/a.jar", SpaceCategory::Other},
      {"/g/mods/\xff\xfe/a.jar", SpaceCategory::Mod},
      {"/", SpaceCategory::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_path(c.path), c.expected) << c.path;
}

TEST(AddNode, FilesStopAtFourFifthsOfTheBudgetDirectoriesAtTheBudget) {
  SpaceTree tree = new_tree(true);
  const ItemLookup none;
  uint64_t dir = add_node(tree, "/r", 0, true, none, 100, true);
  while (tree.nodes.size() < 80)
    add_node(tree, "/r/f" + std::to_string(tree.nodes.size()), dir, false, none, 100, false);
  // Node 0 and /r count towards the 80 nodes as well. A refusal answers with the parent's index
  // instead of a new one and adds one to the parent's omitted count.
  EXPECT_EQ(add_node(tree, "/r/refused", dir, false, none, 100, false), dir);
  EXPECT_EQ(tree.nodes[dir].omitted, 1u);
  while (tree.nodes.size() < 100) {
    // Compared with dir because a refusal returns it. The assert also ends the loop: a refused
    // directory adds no node, so the size would never reach 100.
    ASSERT_NE(add_node(tree, "/r/d" + std::to_string(tree.nodes.size()), dir, true, none, 100, false), dir);
  }
  EXPECT_EQ(add_node(tree, "/r/one-more", dir, true, none, 100, false), dir);
  EXPECT_EQ(tree.nodes[dir].omitted, 2u);
  // Forcing lifts the budget.
  EXPECT_EQ(add_node(tree, "/forced", 0, true, none, 100, true), 100u);
}

TEST(AddNode, EvenAForcedRootGetsNoNodeInAFullTree) {
  SpaceTree tree = new_tree(true);
  // Fills the tree with default nodes up to the hard limit. Forcing lifts only the budget passed
  // in, not kMaxNodes, so the root is refused and counted on its parent, node 0.
  tree.nodes.resize(kMaxNodes);
  EXPECT_EQ(add_node(tree, "/root", 0, true, {}, kMaxNodes, true), 0u);
  EXPECT_EQ(tree.nodes[0].omitted, 1u);
  EXPECT_EQ(tree.nodes.size(), kMaxNodes);
}

TEST(AddNode, TakesNameLabelAndIdFromAnIndexItemAndSpreadsTheLabel) {
  SpaceTree tree = new_tree(true);
  ItemLookup lookup;
  lookup.emplace("/g/mods", ItemFacts{"instance:/g/mods", "My Pack", "PackOwner"});
  uint64_t item = add_node(tree, "/g/mods", 0, true, lookup, kMaxNodes, true);
  uint64_t inner = add_node(tree, "/g/mods/a.jar", item, false, lookup, kMaxNodes, false);
  EXPECT_EQ(tree.name(item), "My Pack");
  EXPECT_EQ(tree.item_id(item), "instance:/g/mods");
  EXPECT_EQ(tree.name(inner), "a.jar");
  EXPECT_EQ(tree.label(inner), "PackOwner");
  EXPECT_FALSE(tree.item_id(inner).has_value());
  EXPECT_EQ(tree.nodes[inner].category, SpaceCategory::Mod);
  EXPECT_EQ(tree.nodes[0].children, (std::vector<uint64_t>{item}));
}

// Feeds a walk's events to a builder the way the first phase does.
struct Feeder {
  SpaceTree tree = new_tree(true);
  ItemLookup lookup;
  std::vector<WorkDir> work_dirs;
  TreeBuilder builder{tree, lookup, kMaxNodes};
  // The builder points at a member of this same object, so a Feeder must not be copied or moved.
  Feeder() { builder.work_dirs = &work_dirs; }
  // The id is the walk's number for a directory, by which later events name their parent; it is
  // not the node's index. False means the directory is not to be walked, so the tests send no
  // events below it.
  bool enter(std::optional<uint64_t> parent, const char* path, uint64_t id) {
    WalkEvent e;
    e.kind = parent ? WalkEventKind::DirEntered : WalkEventKind::RootEntered;
    e.parent = parent;
    e.path = path;
    e.id = id;
    return apply_top_event(builder, e);
  }
  void file(uint64_t parent, const char* path, uint64_t size) {
    WalkEvent e;
    e.kind = WalkEventKind::File;
    e.parent = parent;
    e.path = path;
    e.size = size;
    apply_top_event(builder, e);
  }
  void skipped(uint64_t parent) {
    WalkEvent e;
    e.kind = WalkEventKind::Skipped;
    e.parent = parent;
    apply_top_event(builder, e);
  }
  void left(uint64_t id) {
    WalkEvent e;
    e.kind = WalkEventKind::DirLeft;
    e.id = id;
    apply_top_event(builder, e);
  }
};

TEST(ApplyEvent, SetsDepthTwoDirectoriesAsideAndSumsBottomUp) {
  Feeder f;
  EXPECT_TRUE(f.enter(std::nullopt, "/r", 0));
  EXPECT_TRUE(f.enter(0, "/r/saves", 1));
  EXPECT_FALSE(f.enter(1, "/r/saves/World", 2));  // depth 2: a work directory
  f.file(1, "/r/saves/readme.txt", 10);
  f.left(1);
  f.file(0, "/r/mods.jar", 5);
  f.left(0);
  // Adds up from the leaves: 10 bytes under saves and 5 directly in /r give 15. mods.jar counts as
  // Other because its name is not exactly mods.
  sum_totals(f.tree);
  ASSERT_EQ(f.work_dirs.size(), 1u);
  EXPECT_EQ(f.work_dirs[0].path, "/r/saves/World");
  EXPECT_EQ(f.tree.files, 2u);
  EXPECT_EQ(f.tree.nodes[0].bytes, 15u);
  EXPECT_EQ(f.tree.bytes[static_cast<size_t>(SpaceCategory::World)], 10u);
  EXPECT_EQ(f.tree.bytes[static_cast<size_t>(SpaceCategory::Other)], 5u);
  EXPECT_TRUE(f.tree.nodes[0].complete);
}

TEST(ApplyEvent, TemporaryNamesAndSkippedEntriesMakeTheirDirectoryAndAncestorsIncomplete) {
  Feeder f;
  f.enter(std::nullopt, "/r", 0);
  f.enter(0, "/r/a", 1);
  EXPECT_FALSE(f.enter(1, "/r/a/.larkspan-tmp", 2));
  f.file(1, "/r/a/.larkspan-part", 999);
  f.file(1, "/r/a/kept", 1);
  // Directory a is still open here, so an event's parent has to be found by its id and not taken
  // as the directory entered last.
  f.enter(0, "/r/b", 3);
  f.skipped(3);
  f.left(3);
  f.left(1);
  f.left(0);
  sum_totals(f.tree);
  // The three are the temporary directory, the temporary file and the one Skipped event. The
  // temporary directory lies at depth two but, unlike an ordinary one, is not set aside as a work
  // directory.
  EXPECT_EQ(f.tree.skipped, 3u);
  EXPECT_EQ(f.tree.files, 1u);
  EXPECT_EQ(f.tree.nodes[0].bytes, 1u);  // the temporary file's size is not counted
  EXPECT_FALSE(f.tree.nodes[0].complete);
  EXPECT_TRUE(f.work_dirs.empty());
  for (size_t i = 0; i < f.tree.nodes.size(); ++i)
    EXPECT_NE(f.tree.name(i).rfind(".larkspan-", 0), 0u) << f.tree.name(i);
}

// The builder takes an entry's category from its own name or else from its open directory; every
// node must still get what classify_path gives for its whole path.
TEST(ApplyEvent, EveryNodeGetsTheCategoryOfItsWholePath) {
  SpaceTree tree = new_tree(true);
  const ItemLookup lookup;
  TreeBuilder builder(tree, lookup, kMaxNodes);
  auto event = [&](WalkEventKind kind, std::optional<uint64_t> parent, const char* path, uint64_t id) {
    WalkEvent e;
    e.kind = kind;
    e.parent = parent;
    e.path = path;
    e.id = id;
    e.size = 1;
    apply_event(builder, e);
  };
  using K = WalkEventKind;
  event(K::RootEntered, std::nullopt, "/g/Mods", 0);
  event(K::File, 0, "/g/Mods/a.jar", 0);
  event(K::DirEntered, 0, "/g/Mods/saves", 1);
  event(K::DirEntered, 1, "/g/Mods/saves/W", 2);
  event(K::File, 2, "/g/Mods/saves/W/level.dat", 0);
  event(K::DirEntered, 2, "/g/Mods/saves/W/datapacks", 3);
  event(K::File, 3, "/g/Mods/saves/W/datapacks/x.zip", 0);
  event(K::File, 3, "/g/Mods/saves/W/datapacks/resourcepacks", 0);  // a file named like a folder
  event(K::DirLeft, std::nullopt, "", 3);
  // datapacks has been left by now, so this folder, whose own name decides nothing, has to take
  // World from W and not DataPack.
  event(K::DirEntered, 2, "/g/Mods/saves/W/\xff", 4);
  event(K::File, 4, "/g/Mods/saves/W/\xff/r.mca", 0);
  event(K::DirLeft, std::nullopt, "", 4);
  event(K::DirLeft, std::nullopt, "", 2);
  event(K::DirLeft, std::nullopt, "", 1);
  event(K::DirLeft, std::nullopt, "", 0);

  const std::pair<const char*, SpaceCategory> expected[] = {
      {"/g/Mods", SpaceCategory::Mod},
      {"/g/Mods/a.jar", SpaceCategory::Mod},
      {"/g/Mods/saves", SpaceCategory::World},
      {"/g/Mods/saves/W", SpaceCategory::World},
      {"/g/Mods/saves/W/level.dat", SpaceCategory::World},
      {"/g/Mods/saves/W/datapacks", SpaceCategory::DataPack},
      {"/g/Mods/saves/W/datapacks/x.zip", SpaceCategory::DataPack},
      {"/g/Mods/saves/W/datapacks/resourcepacks", SpaceCategory::ResourcePack},
      {"/g/Mods/saves/W/\xff", SpaceCategory::World},
      {"/g/Mods/saves/W/\xff/r.mca", SpaceCategory::World},
  };
  // Nodes are numbered in the order of their events after node 0, so node i belongs to expected[i
  // - 1]. The sizes must match before the loop indexes the array.
  ASSERT_EQ(tree.nodes.size(), std::size(expected) + 1);
  for (size_t i = 1; i < tree.nodes.size(); ++i) {
    const auto& [path, category] = expected[i - 1];
    EXPECT_EQ(tree.path(i), fs::path(path));
    EXPECT_EQ(tree.nodes[i].category, category) << path;
    EXPECT_EQ(tree.nodes[i].category, classify_path(path)) << path;
  }
  EXPECT_EQ(tree.bytes[static_cast<size_t>(SpaceCategory::World)], 2u);
  EXPECT_EQ(tree.bytes[static_cast<size_t>(SpaceCategory::Mod)], 1u);
}

TEST(ApplyEvent, ServesProgressEvery1024thFile) {
  SpaceTree tree = new_tree(true);
  ItemLookup lookup;
  std::vector<std::string> texts;
  SpaceProgress progress = SpaceProgress::starting_now(
      [&](SpaceEvent e) {
        texts.push_back(std::get<SpaceStatus>(e).text);
        return true;
      },
      7);
  TreeBuilder builder(tree, lookup, kMaxNodes);
  builder.progress = &progress;
  builder.progress_base = 5000;
  WalkEvent root;
  root.kind = WalkEventKind::RootEntered;
  root.path = "/r";
  apply_event(builder, root);
  for (int i = 0; i < 1024; ++i) {
    WalkEvent e;
    e.kind = WalkEventKind::File;
    e.parent = 0;
    e.path = "/r/f";
    e.size = 1;
    apply_event(builder, e);
  }
  // The 1024 files of this builder are added to its base of 5000, which gives 6024. The first
  // report goes out at once, without waiting for an interval to pass.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "空间分析：已读取 6024 个文件，用时 0 秒");
}

TEST(WorkerProgress, AddsItsDifferenceToTheSharedCounterEvery1024Files) {
  SpaceTree tree = new_tree(true);
  ItemLookup lookup;
  std::atomic<uint64_t> counter{5000};
  std::vector<uint64_t> sent;
  WorkerProgress worker{&counter, 0, [&](uint64_t after) { sent.push_back(after); }};
  TreeBuilder builder(tree, lookup, 25000);
  builder.worker = &worker;
  WalkEvent root;
  root.kind = WalkEventKind::RootEntered;
  root.path = "/w";
  apply_event_in_worker(builder, root);
  for (int i = 0; i < 2100; ++i) {
    WalkEvent e;
    e.kind = WalkEventKind::File;
    e.parent = 0;
    e.path = "/w/f";
    e.size = 1;
    apply_event_in_worker(builder, e);
  }
  // The shared counter starts at 5000 and grows by 1024 at the 1024th and the 2048th file. The
  // last 52 of the 2100 files are not in it, since no further report was due.
  EXPECT_EQ(sent, (std::vector<uint64_t>{6024, 7048}));
  EXPECT_EQ(counter.load(), 7048u);
}

TEST(ReportProgress, SendsAtMostOneStatusEvery250Ms) {
  std::vector<SpaceStatus> sent;
  SpaceProgress progress = SpaceProgress::starting_now(
      [&](SpaceEvent e) {
        sent.push_back(std::get<SpaceStatus>(e));
        return false;  // a gone receiver changes nothing
      },
      42);
  const auto t0 = progress.start;
  // Times are passed in, so nothing has to sleep. The report at 100 ms is dropped, being less than
  // 250 ms after the first; the one at 300 ms passes, and 2600 ms shows as 2 seconds because the
  // fraction is cut off.
  report_progress_at(progress, 1024, t0);
  report_progress_at(progress, 2048, t0 + std::chrono::milliseconds(100));
  report_progress_at(progress, 3072, t0 + std::chrono::milliseconds(300));
  report_progress_at(progress, 4096, t0 + std::chrono::milliseconds(2600));
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].text, "空间分析：已读取 1024 个文件，用时 0 秒");
  EXPECT_EQ(sent[1].text, "空间分析：已读取 3072 个文件，用时 0 秒");
  EXPECT_EQ(sent[2].text, "空间分析：已读取 4096 个文件，用时 2 秒");
  EXPECT_EQ(sent[0].generation, 42u);
}

// A main tree /m (an item owned by "Owner") with work directory /m/a/w (node 3) and a sibling file
// /m/a/x (node 4).
SpaceTree main_with_work_dir() {
  // Nodes get their indexes in the order they are added: /m is 1 and /m/a is 2. /m/a/w has no
  // bytes yet, so the 7 of x are the whole total until a subtree is merged.
  SpaceTree main = new_tree(true);
  const ItemLookup owned{{"/m", ItemFacts{"instance:/m", "m", "Owner"}}};
  add_node(main, "/m", 0, true, owned, kMaxNodes, true);
  add_node(main, "/m/a", 1, true, owned, kMaxNodes, false);
  add_node(main, "/m/a/w", 2, true, owned, kMaxNodes, false);
  add_node(main, "/m/a/x", 2, false, owned, kMaxNodes, false);
  main.nodes[4].bytes = 7;
  main.files = 1;
  sum_totals(main);
  return main;
}

TEST(MergeSubtree, CarriesTheWorkDirectoryTotalsUpAndCopiesDeeperNodes) {
  SpaceTree main = main_with_work_dir();
  SpaceTree sub = new_tree(true);
  add_node(sub, "/m/a/w", 0, true, {}, 25000, true);
  add_node(sub, "/m/a/w/big.bin", 1, false, {}, 25000, false);
  sub.nodes[2].bytes = 100;
  sub.nodes[1].omitted = 3;
  sub.files = 1;
  sub.skipped = 2;
  sub.bytes[5] = 100;
  sub.nodes[1].complete = false;
  sum_totals(sub);
  std::vector<bool> covered(main.nodes.size(), false);
  // The subtree's own root is folded into node 3 and not added again, so only big.bin is new, at
  // index 5. Its 100 bytes join the 7 of x on the way up, giving 107, and the incomplete mark
  // travels the same way.
  merge_subtree(main, std::move(sub), {{"/m/a/w", 3}}, &covered);
  EXPECT_TRUE(covered[3]);
  EXPECT_EQ(main.nodes[3].bytes, 100u);
  EXPECT_EQ(main.nodes[3].omitted, 3u);
  EXPECT_EQ(main.nodes[2].bytes, 107u);
  EXPECT_EQ(main.nodes[0].bytes, 107u);
  EXPECT_FALSE(main.nodes[1].complete);
  EXPECT_FALSE(main.nodes[0].complete);
  ASSERT_EQ(main.nodes.size(), 6u);
  EXPECT_EQ(main.name(5), "big.bin");
  EXPECT_EQ(main.path(5), fs::path("/m/a/w/big.bin"));
  EXPECT_EQ(main.label(5), "Owner");  // filled in from the work directory
  EXPECT_EQ(main.nodes[3].children, (std::vector<uint64_t>{5}));
  EXPECT_EQ(main.files, 2u);
  EXPECT_EQ(main.skipped, 2u);
  EXPECT_EQ(main.bytes[5], 100u);
}

TEST(MergeSubtree, APlaceholderOnlySubtreeChangesOnlyCountersAndNodeZero) {
  SpaceTree main = main_with_work_dir();
  // A walker that could measure nothing returns this shape: node 0 alone, incomplete. It names no
  // work directory, so only node 0 of the main tree can be marked and /m stays complete.
  SpaceTree sub = new_tree(false);
  sub.skipped = 1;
  sub.cancelled = true;
  merge_subtree(main, std::move(sub), {{"/m/a/w", 3}});
  EXPECT_EQ(main.nodes.size(), 5u);
  EXPECT_EQ(main.nodes[0].bytes, 7u);
  EXPECT_EQ(main.skipped, 1u);
  EXPECT_TRUE(main.cancelled);
  EXPECT_FALSE(main.nodes[0].complete);
  EXPECT_TRUE(main.nodes[1].complete);
}

TEST(MergeSubtree, ARootThatIsNoWorkDirectoryKeepsItsBytesInTheTotal) {
  SpaceTree main = main_with_work_dir();
  SpaceTree sub = new_tree(true);
  add_node(sub, "/elsewhere", 0, true, {}, 25000, true);
  add_node(sub, "/elsewhere/f", 1, false, {}, 25000, false);
  sub.nodes[2].bytes = 50;
  sum_totals(sub);
  // /elsewhere is not in the map, so its root hangs under node 0 as node 5, with its file as node
  // 6, and the total becomes 7 + 50 = 57.
  merge_subtree(main, std::move(sub), {{"/m/a/w", 3}});
  EXPECT_EQ(main.nodes[0].bytes, 57u);
  ASSERT_EQ(main.nodes.size(), 7u);
  EXPECT_EQ(main.name(5), "elsewhere");
  EXPECT_EQ(main.path(6), fs::path("/elsewhere/f"));
  EXPECT_EQ(main.nodes[5].bytes, 50u);
  EXPECT_EQ(main.nodes[6].bytes, 50u);
  EXPECT_EQ(main.nodes[0].children.back(), 5u);
}

TEST(SumTotals, SaturatesInsteadOfWrapping) {
  SpaceTree tree = new_tree(true);
  add_node(tree, "/a", 0, false, {}, kMaxNodes, true);
  add_node(tree, "/b", 0, false, {}, kMaxNodes, true);
  tree.nodes[1].bytes = UINT64_MAX - 1;
  tree.nodes[2].bytes = 5;
  // Plain unsigned addition would wrap (UINT64_MAX - 1) + 5 around to 3.
  sum_totals(tree);
  EXPECT_EQ(tree.nodes[0].bytes, UINT64_MAX);
}

TEST(PrepareRoots, DropsRepeatedAndNestedRootsAndOrdersByDepth) {
  testing::TempDir dir;
  const fs::path base = fs::canonical(dir.path());
  dir.mkdir("games/mc/instances");
  dir.mkdir("games/mc2");
  Result<std::vector<fs::path>> empty = prepare_roots({});
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());

  // mc/ and mc are one root, and instances lies inside it. mc2 only shares the first letters of
  // its name, so nesting must be judged by whole path components, not by string prefix.
  Result<std::vector<fs::path>> prepared = prepare_roots(
      {base / "games/mc/instances", base / "games/mc2", base / "games/mc/", base / "games/mc"});
  ASSERT_TRUE(prepared.ok()) << prepared.error().chain();
  EXPECT_EQ(*prepared, (std::vector<fs::path>{base / "games/mc", base / "games/mc2"}));

  Result<std::vector<fs::path>> with_top = prepare_roots({base / "games/mc2", "/"});
  ASSERT_TRUE(with_top.ok());
  EXPECT_EQ(*with_top, (std::vector<fs::path>{"/"}));
}

TEST(PrepareRoots, FailsWhenARootHasBecomeALink) {
  testing::TempDir dir;
  dir.mkdir("real");
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
  // One link makes the whole call fail, although the other root is a plain directory.
  // analyze_sources treats a link differently: it counts it as skipped and goes on.
  Result<std::vector<fs::path>> prepared = prepare_roots({dir.path() / "real", dir.path() / "link"});
  ASSERT_FALSE(prepared.ok());
  EXPECT_NE(prepared.error().message().find("默认不跟随符号链接或重解析点："), std::string::npos);
}

}  // namespace
}  // namespace larkspan::space
