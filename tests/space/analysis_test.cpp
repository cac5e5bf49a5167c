/*
 * Runs whole space analyses over real temporary directories and checks the totals, completeness
 * marks, rebuilt paths and events that come out. The usual case writes files, calls analyze and
 * then looks nodes up by path. An analysis has two phases: the first reads the upper levels and
 * sets directories at depth two aside as work directories, the second measures those, in some runs
 * on walker threads. The cancelling tests set their flag from inside the progress sender, so they
 * need enough files to reach a report.
 */
#include "space/analysis.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <numeric>
#include <set>
#include <string>
#include <system_error>

#include "platform/os_error.hpp"
#include "space/walk.hpp"
#include "space/walker.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::space {
namespace {

namespace fs = std::filesystem;

// The sender captures this, so a Collected has to stay in place and outlive the analysis it is
// handed to. Returning true says that the receiver is still there.
struct Collected {
  std::vector<SpaceEvent> events;
  SpaceEventSender sender() {
    return [this](SpaceEvent e) {
      events.push_back(std::move(e));
      return true;
    };
  }
};

// root/mods/w{i}/deep/f{n} (n files of i+1 bytes each) plus root/saves/top.dat (3 bytes).
// Returns the total number of bytes written.
uint64_t make_tree(const testing::TempDir& dir, int work_dirs, int files_each) {
  uint64_t total = 0;
  for (int i = 0; i < work_dirs; ++i) {
    for (int n = 0; n < files_each; ++n) {
      dir.write("root/mods/w" + std::to_string(i) + "/deep/f" + std::to_string(n), std::string(i + 1, 'x'));
      // Work directory i holds files_each * (i + 1) bytes, so the sizes differ and a mix-up shows.
      // Two directories of three files give 3 * 1 + 3 * 2 + 3 = 12 bytes in 7 files.
      total += i + 1;
    }
  }
  dir.write("root/saves/top.dat", "abc");
  return total + 3;
}

uint64_t category_sum(const SpaceTree& tree) {
  return std::accumulate(std::begin(tree.bytes), std::end(tree.bytes), uint64_t{0},
                         [](uint64_t a, uint64_t b) { return saturating_add(a, b); });
}

const SpaceNode* find_node(const SpaceTree& tree, const fs::path& path) {
  for (size_t i = 0; i < tree.nodes.size(); ++i) {
    if (tree.path(i) == path) return &tree.nodes[i];
  }
  return nullptr;
}

std::string_view label_of(const SpaceTree& tree, const SpaceNode* node) {
  // The index is the pointer's distance from the start of nodes, so the node must be non-null and
  // belong to this very tree.
  return tree.label(static_cast<uint64_t>(node - tree.nodes.data()));
}

Result<SpaceTree> analyze(const std::vector<fs::path>& roots, const std::atomic<bool>& cancel,
                          const SpaceEventSender& sender = {}, const std::vector<records::Item>& items = {}) {
  SpaceProgress progress = SpaceProgress::starting_now(sender, 1);
  return analyze_sources(roots, items, cancel, progress);
}

TEST(AnalyzeSources, NoRootsGiveNodeZeroAloneAndComplete) {
  std::atomic<bool> cancel{false};
  Result<SpaceTree> tree = analyze({}, cancel);
  ASSERT_TRUE(tree.ok());
  EXPECT_EQ(tree->nodes.size(), 1u);
  EXPECT_EQ(tree->name(0), "全部来源");
  EXPECT_TRUE(tree->nodes[0].complete);
  EXPECT_EQ(tree->files, 0u);
  EXPECT_EQ(tree->skipped, 0u);
  EXPECT_EQ(category_sum(*tree), 0u);
}

TEST(AnalyzeSources, RefusedRootsAreCountedNotErrors) {
  testing::TempDir dir;
  dir.mkdir("real");
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
  std::atomic<bool> cancel{false};
  // One root is not absolute, one is a link and one does not exist. Each adds one to skipped and
  // leaves node 0 incomplete, while the call as a whole still succeeds.
  Result<SpaceTree> tree = analyze({"relative/path", dir.path() / "link", dir.path() / "missing"}, cancel);
  ASSERT_TRUE(tree.ok());
  EXPECT_EQ(tree->nodes.size(), 1u);
  EXPECT_FALSE(tree->nodes[0].complete);
  EXPECT_EQ(tree->skipped, 3u);

  SpaceProgress progress = SpaceProgress::starting_now({}, 1);
  Result<SpaceTree> one = analyze_directory(dir.path() / "link", {}, cancel, progress);
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one->nodes.size(), 1u);
  EXPECT_FALSE(one->nodes[0].complete);
  EXPECT_EQ(one->skipped, 1u);
}

TEST(AnalyzeSources, RepeatedAndNestedRootsAreMeasuredOnce) {
  testing::TempDir dir;
  const uint64_t total = make_tree(dir, 2, 3);
  std::atomic<bool> cancel{false};
  // The nested folder comes first and the outer one twice, once with a trailing slash, so the
  // result cannot depend on the order. The files are 2 * 3 + 1 = 7, not counted again for each
  // root.
  Result<SpaceTree> tree = analyze({dir.path() / "root/mods", dir.path() / "root", dir.path() / "root/"}, cancel);
  ASSERT_TRUE(tree.ok());
  EXPECT_EQ(tree->files, 7u);
  EXPECT_EQ(tree->nodes[0].bytes, total);
  EXPECT_EQ(tree->nodes[0].children.size(), 1u);
}

// Both ways through the second phase give the same complete, consistent tree.
class SecondPhase : public ::testing::TestWithParam<int> {};

TEST_P(SecondPhase, MeasuresEveryWorkDirectoryCompletely) {
  const int work_dirs = GetParam();
  testing::TempDir dir;
  const uint64_t total = make_tree(dir, work_dirs, 5);
  // Nodes carry canonical paths, so item paths and expected paths start from the canonical root,
  // even though analyze gets the path as the temporary directory spells it.
  const fs::path root = fs::canonical(dir.path() / "root");
  std::vector<records::Item> items(1);
  items[0].path = root / "mods/w0";
  items[0].id = "mod:w0";
  items[0].name = "Work Zero";
  items[0].ownership = "Owner0";
  std::atomic<bool> cancel{false};
  Result<SpaceTree> tree = analyze({dir.path() / "root"}, cancel, {}, items);
  ASSERT_TRUE(tree.ok()) << tree.error().chain();
  EXPECT_FALSE(tree->cancelled);
  EXPECT_EQ(tree->files, static_cast<uint64_t>(work_dirs * 5 + 1));
  EXPECT_EQ(tree->skipped, 0u);
  EXPECT_EQ(tree->nodes[0].bytes, total);
  EXPECT_EQ(category_sum(*tree), total);
  EXPECT_EQ(tree->bytes[static_cast<size_t>(SpaceCategory::World)], 3u);
  EXPECT_TRUE(tree->nodes[0].complete);
  for (int i = 0; i < work_dirs; ++i) {
    const SpaceNode* w = find_node(*tree, root / ("mods/w" + std::to_string(i)));
    ASSERT_NE(w, nullptr) << i;
    EXPECT_EQ(w->bytes, static_cast<uint64_t>(5 * (i + 1)));
    EXPECT_TRUE(w->complete);
    const SpaceNode* file = find_node(*tree, root / ("mods/w" + std::to_string(i) + "/deep/f4"));
    ASSERT_NE(file, nullptr) << i;
    EXPECT_EQ(file->category, SpaceCategory::Mod);
    // The item's ownership reaches f4 through deep, because a node without an item of its own
    // takes its parent's label. The other work directories have no item above them.
    EXPECT_EQ(label_of(*tree, file), i == 0 ? "Owner0" : "");
  }
  const SpaceNode* item = find_node(*tree, root / "mods/w0");
  // The loop has already asserted that mods/w0 exists, with i == 0, so the pointer is not null
  // here.
  const uint64_t item_index = static_cast<uint64_t>(item - tree->nodes.data());
  EXPECT_EQ(tree->name(item_index), "Work Zero");
  EXPECT_EQ(tree->item_id(item_index), "mod:w0");
}

// With 8 work directories four walker threads are started, as the test with the failing thread
// start counts. 13 does not divide by four, so dealing them in turn gives shares of 4, 3, 3 and 3.
INSTANTIATE_TEST_SUITE_P(OwnWalkAndWalkerThreads, SecondPhase, ::testing::Values(1, 7, 8, 13));

// Every path the walk reports, as the tree would hold it (a root's own path included).
std::set<fs::path> walked_paths(const fs::path& root) {
  std::set<fs::path> paths;
  std::atomic<bool> cancel{false};
  walk_root(root, cancel, [&](const WalkEvent& e) {
    if (e.kind == WalkEventKind::RootEntered || e.kind == WalkEventKind::DirEntered || e.kind == WalkEventKind::File) {
      paths.insert(fs::path(e.path));
    }
    return true;
  });
  return paths;
}

// Nodes keep only their own name; the path rebuilt from the chain of parents must be the one the
// walk met, through both ways of the second phase and with names that are not UTF-8.
TEST_P(SecondPhase, PathsRebuiltFromTheParentChainAreTheWalkedPaths) {
  const int work_dirs = GetParam();
  testing::TempDir dir;
  make_tree(dir, work_dirs, 2);
  const std::string latin1 = "caf\xe9";                     // "café" in Latin-1: not UTF-8
  dir.write("root/mods/w0/deep/" + latin1 + ".jar", "12");  // inside a work directory
  dir.write("root/" + latin1 + "/\xff\xfe/x", "1");         // a work directory of such names
  dir.write("root/saves/a long name with spaces and \xe6\x97\xa5\xe6\x9c\xac.dat", "1");
  const fs::path root = fs::canonical(dir.path() / "root");
  std::vector<records::Item> items(1);  // an item's own name must not leak into the paths
  items[0].path = root / "mods/w0";
  items[0].name = "Shown Name";
  std::atomic<bool> cancel{false};
  Result<SpaceTree> tree = analyze({root}, cancel, {}, items);
  ASSERT_TRUE(tree.ok()) << tree.error().chain();

  std::set<fs::path> rebuilt;
  // Starts at 1 because node 0 stands for all sources together and has no path. The insert check
  // is needed beside the comparison after the loop, since a set would silently swallow two nodes
  // that rebuild to the same path.
  for (size_t i = 1; i < tree->nodes.size(); ++i) {
    std::optional<fs::path> path = tree->path(i);
    ASSERT_TRUE(path.has_value()) << i;
    EXPECT_TRUE(rebuilt.insert(*path).second) << "twice: " << *path;
  }
  EXPECT_EQ(rebuilt, walked_paths(root));
  EXPECT_FALSE(tree->path(0).has_value());

  // The shown name of a name that is not UTF-8 replaces the bad byte; the path keeps it.
  const SpaceNode* odd = find_node(*tree, root / (latin1 + "/\xff\xfe"));
  ASSERT_NE(odd, nullptr);
  // Each of the two bad bytes becomes its own U+FFFD, which is EF BF BD in UTF-8, so the two-byte
  // name is shown as six bytes.
  EXPECT_EQ(tree->name(static_cast<uint64_t>(odd - tree->nodes.data())), "\xef\xbf\xbd\xef\xbf\xbd");
  ASSERT_NE(find_node(*tree, root / ("mods/w0/deep/" + latin1 + ".jar")), nullptr);
}

TEST(SpaceTreePath, JoinsEntryNamesBelowARootOfAnyForm) {
  struct Case {
    const char* root;
    const char* child;
    const char* grandchild;
  };
  // Two of the roots already end in a separator. A root's path must come back as it was given,
  // since fs::path compares "/x/" and "/x" as different.
  const Case cases[] = {
      {"/", "/a", "/a/b"},
      {"/x/y", "/x/y/z", "/x/y/z/\xff"},
      {"/x/", "/x/z", "/x/z/w"},
  };
  for (const Case& c : cases) {
    SpaceTree tree = new_tree(true);
    const uint64_t root = add_node(tree, c.root, 0, true, {}, kMaxNodes, true);
    const uint64_t child = add_node(tree, c.child, root, true, {}, kMaxNodes, false);
    const uint64_t grandchild = add_node(tree, c.grandchild, child, false, {}, kMaxNodes, false);
    EXPECT_EQ(tree.path(root), fs::path(c.root));
    EXPECT_EQ(tree.path(child), fs::path(c.child));
    EXPECT_EQ(tree.path(grandchild), fs::path(c.grandchild));
  }
}

TEST(AnalyzeSources, CancelInTheFirstPhaseKeepsWhatWasReadAsLowerBounds) {
  testing::TempDir dir;
  // The 1100 files lie directly in a, at depth one, so the first phase reads them itself and
  // reaches its 1024th file before they run out. At two bytes each, the cancel there leaves 1024 *
  // 2 = 2048 bytes.
  for (int i = 0; i < 1100; ++i) dir.write("root/a/file" + std::to_string(i), "xx");
  dir.write("root/b/w/deep", "12345");
  std::atomic<bool> cancel{false};
  // The first progress report (at the 1024th file) cancels.
  SpaceEventSender sender = [&](SpaceEvent) {
    cancel = true;
    return true;
  };
  Result<SpaceTree> tree = analyze({dir.path() / "root"}, cancel, sender);
  ASSERT_TRUE(tree.ok());
  EXPECT_TRUE(tree->cancelled);
  EXPECT_FALSE(tree->nodes[0].complete);
  EXPECT_EQ(tree->files, 1024u);
  EXPECT_EQ(tree->nodes[0].bytes, 2048u);
  EXPECT_EQ(category_sum(*tree), 2048u);
  // A work directory met before the cancel has no contents, is a lower bound and counts as skipped.
  const SpaceNode* w = find_node(*tree, fs::canonical(dir.path()) / "root/b/w");
  // Whether the walk meets b before a is left open. If a came first, the cancel struck before b/w
  // was met and there is no node for it; both outcomes are accepted.
  if (w != nullptr) {
    EXPECT_TRUE(w->children.empty());
    EXPECT_FALSE(w->complete);
    EXPECT_EQ(tree->skipped, 1u);
  } else {
    EXPECT_EQ(tree->skipped, 0u);
  }
}

TEST(AnalyzeSources, CancelWhileWalkerThreadsRunEndsCancelledWithConsistentTotals) {
  testing::TempDir dir;
  // Walker t walks w{t} (600 files), then w{t+4} (1500 files): the first walker to reach its 1024th
  // file reports with more than a thousand files still to go, so the cancel always comes in time.
  auto files_in = [](int i) { return i < 4 ? 600 : 1500; };
  for (int i = 0; i < 8; ++i) {
    for (int n = 0; n < files_in(i); ++n) dir.write("root/top/w" + std::to_string(i) + "/f" + std::to_string(n), "x");
  }
  std::atomic<bool> cancel{false};
  SpaceEventSender sender = [&](SpaceEvent) {
    cancel = true;
    return true;
  };
  Result<SpaceTree> tree = analyze({dir.path() / "root"}, cancel, sender);
  ASSERT_TRUE(tree.ok());
  EXPECT_TRUE(tree->cancelled);
  EXPECT_FALSE(tree->nodes[0].complete);
  // All files together are 4 * 600 + 4 * 1500 = 8400, so a smaller count proves that the cancel
  // cut the run short. Each file holds one byte, which is why byte totals and file count must
  // agree.
  EXPECT_LT(tree->files, 8400u);
  EXPECT_EQ(tree->nodes[0].bytes, tree->files);
  EXPECT_EQ(category_sum(*tree), tree->files);
  const fs::path root = fs::canonical(dir.path() / "root");
  uint64_t unfinished = 0;
  for (int i = 0; i < 8; ++i) {
    const SpaceNode* w = find_node(*tree, root / ("top/w" + std::to_string(i)));
    ASSERT_NE(w, nullptr);
    // How far each directory got depends on thread timing, so only those that fell short of their
    // files are checked.
    if (w->bytes < static_cast<uint64_t>(files_in(i))) {
      EXPECT_FALSE(w->complete) << i;
      ++unfinished;
    }
  }
  EXPECT_GT(unfinished, 0u);
  EXPECT_FALSE(find_node(*tree, root / "top")->complete);
}

TEST(SecondPhasePlan, BudgetsAndTheDealOfWorkDirectories) {
  // The argument is the number of nodes already in use, and the budget is the rest of 100000 with
  // a floor of 256. With 99900 in use only 100 would remain, so 256 is given.
  EXPECT_EQ(own_walk_budget(1), 99999u);
  EXPECT_EQ(own_walk_budget(50000), 50000u);
  EXPECT_EQ(own_walk_budget(99900), 256u);
  EXPECT_EQ(own_walk_budget(kMaxNodes), 256u);
  std::vector<WorkDir> dirs;
  for (int k = 0; k < 8; ++k) dirs.push_back(WorkDir{static_cast<uint64_t>(k + 1), "/w" + std::to_string(k)});
  EXPECT_EQ(walker_share(dirs, 0), (std::vector<fs::path>{"/w0", "/w4"}));
  EXPECT_EQ(walker_share(dirs, 3), (std::vector<fs::path>{"/w3", "/w7"}));
}

TEST(WalkWorker, WorkDirectoriesReplacedByLinksGiveAnEmptyIncompleteSubtree) {
  testing::TempDir dir;
  dir.mkdir("real");
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "w1");
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "w2");
  WalkerReceiver receiver;
  std::atomic<bool> cancel{false};
  std::atomic<uint64_t> counter{0};
  // Called directly on the test's thread, so its message waits in the receiver until it is fetched
  // below. Both links are refused, which leaves node 0 alone with two skipped entries.
  walk_worker({dir.path() / "w1", dir.path() / "w2"}, receiver.make_sender(), {}, cancel, counter);
  std::optional<WalkerMessage> message = receiver.receive();
  ASSERT_TRUE(message.has_value());
  const Subtree* subtree = std::get_if<Subtree>(&*message);
  ASSERT_NE(subtree, nullptr);
  EXPECT_EQ(subtree->tree.nodes.size(), 1u);
  EXPECT_FALSE(subtree->tree.nodes[0].complete);
  EXPECT_EQ(subtree->tree.skipped, 2u);
  EXPECT_FALSE(receiver.receive().has_value());  // the only sender is gone
}

TEST(SpaceAnalysisTask, SendsTheTreeWithItsGeneration) {
  testing::TempDir dir;
  make_tree(dir, 1, 1);
  std::atomic<bool> cancel{false};
  Collected out;
  space_analysis_task({dir.path() / "root"}, {}, cancel, 77, out.sender());
  ASSERT_FALSE(out.events.empty());
  const SpaceResult* result = std::get_if<SpaceResult>(&out.events.back());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->generation, 77u);
  EXPECT_EQ(result->tree.files, 2u);
}

// A walker thread that cannot be started fails the run once the walkers that did start have ended:
// no tree, and the task reports the failure with the system's text.
TEST(SpaceAnalysisTask, AWalkerThreadThatCannotStartFailsTheAnalysis) {
  testing::TempDir dir;
  make_tree(dir, 8, 2);
  std::atomic<bool> cancel{false};
  std::atomic<int> starts{0};
  std::atomic<int> bodies_run{0};
  const WalkerThreadStart second_fails = [&](std::function<void()> body) {
    // fetch_add returns the count before the addition, so 1 picks out the second start.
    // std::thread reports a failed start with the same exception type.
    if (starts.fetch_add(1) == 1) throw std::system_error(EAGAIN, std::generic_category());
    return start_walker_thread([&bodies_run, body = std::move(body)] {
      body();
      // Counted after the body returns, so the number says how many walkers have ended, not how
      // many were started.
      bodies_run.fetch_add(1);
    });
  };
  const std::string os_text = platform::os_error(EAGAIN).message();

  SpaceProgress progress = SpaceProgress::starting_now({}, 1);
  Result<SpaceTree> tree = analyze_sources({dir.path() / "root"}, {}, cancel, progress, second_fails);
  ASSERT_FALSE(tree.ok());
  EXPECT_EQ(tree.error().chain(), os_text);
  EXPECT_EQ(starts.load(), 4);      // the other three walkers still start ...
  EXPECT_EQ(bodies_run.load(), 3);  // ... and have ended when the run returns

  // The counter has to go back to zero: fetch_add would otherwise return 4 and up, and no start
  // would fail in this run.
  starts = 0;
  Collected out;
  space_analysis_task({dir.path() / "root"}, {}, cancel, 9, out.sender(), second_fails);
  ASSERT_FALSE(out.events.empty());
  for (const SpaceEvent& event : out.events) EXPECT_FALSE(std::holds_alternative<SpaceResult>(event));
  const SpaceStatus* status = std::get_if<SpaceStatus>(&out.events.back());
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text, "空间分析失败：" + os_text);
  EXPECT_EQ(status->generation, 9u);
}

// Two sibling work directories whose names differ only in bytes that are not UTF-8 show the same
// text; each keeps its own size and its own children.
TEST_P(SecondPhase, SiblingsWhoseNamesDifferOnlyInBytesThatAreNotUtf8StayApart) {
  testing::TempDir dir;
  make_tree(dir, GetParam(), 1);
  dir.write("root/mods/caf\xe9/big.dat", std::string(1000, 'b'));
  dir.write("root/mods/caf\xe8/small.dat", std::string(5, 's'));
  const fs::path root = fs::canonical(dir.path() / "root");
  std::atomic<bool> cancel{false};
  Result<SpaceTree> tree = analyze({root}, cancel);
  ASSERT_TRUE(tree.ok()) << tree.error().chain();
  struct Case {
    std::string folder;
    std::string file;
    uint64_t bytes;
  };
  // Both names are shown as caf followed by U+FFFD, so matching a subtree to its directory by
  // shown name could pick the wrong one. The sizes 1000 and 5 make such a swap visible.
  for (const Case& c : {Case{"caf\xe9", "big.dat", 1000}, Case{"caf\xe8", "small.dat", 5}}) {
    const SpaceNode* node = find_node(*tree, root / "mods" / c.folder);
    ASSERT_NE(node, nullptr) << c.file;
    EXPECT_EQ(node->bytes, c.bytes) << c.file;
    ASSERT_EQ(node->children.size(), 1u) << c.file;
    EXPECT_EQ(tree->path(node->children[0]), root / "mods" / c.folder / c.file);
  }
  EXPECT_EQ(tree->skipped, 0u);
}

// A file system mounted inside a registered folder is passed over like a link, in the first phase
// and inside a work directory: nothing of it is measured, and each counts as one skipped entry.
TEST(AnalyzeSources, AFileSystemMountedInsideIsNotMeasured) {
  testing::TempDir dir;
  const uint64_t total = make_tree(dir, 2, 1);
  const fs::path root = fs::canonical(dir.path() / "root");
  std::vector<fs::path> mounted;
  // Declared after dir and mounted, so it is destroyed before both: the unmounting comes before
  // the temporary directory goes, also when GTEST_SKIP or a failed ASSERT returns early.
  // MNT_DETACH detaches a mount even while it is busy.
  struct Unmount {
    std::vector<fs::path>& points;
    ~Unmount() {
      for (const fs::path& point : points) ::umount2(point.c_str(), MNT_DETACH);
    }
  } unmount{mounted};
  for (const fs::path& point : {root / "saves/mounted", root / "mods/w1/mounted"}) {
    fs::create_directories(point);
    if (::mount("larkspan-test", point.c_str(), "tmpfs", 0, "size=4m") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
    }
    // Recorded only once mount has succeeded, so the destructor does not try to unmount a folder
    // that is no mount point.
    mounted.push_back(point);
    // The temporary stream closes at the end of this statement, so the file is fully written
    // before the analysis runs. Its million bytes would swamp the expected total of 1 + 2 + 3 = 6.
    std::ofstream(point / "inside.dat") << std::string(1000000, 'm');
  }
  std::atomic<bool> cancel{false};
  Result<SpaceTree> tree = analyze({root}, cancel);
  ASSERT_TRUE(tree.ok()) << tree.error().chain();
  EXPECT_EQ(tree->nodes[0].bytes, total);
  EXPECT_EQ(category_sum(*tree), total);
  EXPECT_EQ(tree->skipped, 2u);
  EXPECT_FALSE(tree->nodes[0].complete);
  for (const fs::path& point : mounted) {
    EXPECT_EQ(find_node(*tree, point), nullptr) << point;
    EXPECT_EQ(find_node(*tree, point / "inside.dat"), nullptr) << point;
  }
}

}  // namespace
}  // namespace larkspan::space
