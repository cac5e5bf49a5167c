// An instance's size taken from the index in an incremental refresh: the figure a full refresh then
// measures, and a walk wherever the stored figures cannot tell.

#include "scanner/derived_instance_size.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "scanner/refresh_fixture.hpp"
#include "scanner/stored_size_trust.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::scanner {
namespace {

using records::ItemKind;
using test::item_id;
using test::run_refresh;
using test::stored_item;
using test::stored_items;
using Paths = std::vector<std::filesystem::path>;

// A file below each instance that grows without anyone being told: a walk counts its growth, a
// derived size does not.
constexpr std::string_view kUnseen = "unseen.txt";
// The unseen files start at one byte and are rewritten to 1 + 11 = 12 bytes, so a size that was
// measured by a walk and one that was derived differ by exactly 11. No case reports these files as
// changed.
constexpr std::size_t kUnseenGrowth = 11;

// A root with two worlds (one with a data pack), a mod, a config folder, a version and an isolated
// version folder with its own world and mod.
std::filesystem::path make_tree(const testing::TempDir& dir, const std::string& name) {
  // The changes build the paths they report from this root, and item ids are looked up with it, so
  // links in the temporary folder's path are resolved once here.
  const std::filesystem::path root = std::filesystem::canonical(test::make_root(dir, name, 2));
  dir.write(name + "/saves/World B/level.dat", test::level_dat("B", 1700000000000, "1.20.1"));
  dir.write(name + "/saves/World B/datapacks/dp/pack.mcmeta", R"({"pack":{"pack_format":15,"description":"d"}})");
  dir.write(name + "/saves/World B/datapacks/dp/data/x/t.json", "{}");
  dir.write(name + "/config/a.cfg", "x=1\n");
  dir.write(name + "/versions/iso/iso.json", R"({"id":"iso","type":"release","mainClass":"x"})");
  dir.write(name + "/versions/iso/iso.jar", std::string(300, 'j'));
  dir.write(name + "/versions/iso/saves/Iso W/level.dat", test::level_dat("Iso", 1700000000000, "1.20.1"));
  dir.write(name + "/versions/iso/mods/iso.jar", test::fabric_mod_jar("iso", "Iso"));
  // One unseen file lies directly in the root and one directly in the isolated folder, so a walk
  // of either instance can be told apart from a walk of the other.
  dir.write(name + "/" + std::string(kUnseen), "u");
  dir.write(name + "/versions/iso/" + std::string(kUnseen), "u");
  return root;
}

// One row of the table below. The two flags do not steer the refresh; they say which instance is
// expected to be measured by a walk, and so whether its stored size must hold the unseen growth.
struct Change {
  const char* what;
  // Changes the tree below `root` and returns the paths the watcher reports.
  std::function<Paths(const testing::TempDir&, const std::string&, const std::filesystem::path&)> apply;
  // True where the stored parts cannot explain the change, so the root's size has to match the
  // full refresh including the 11 unseen bytes. False means it must lack exactly those bytes.
  bool root_walked;
  bool iso_walked;
};

// The changes take the tree's name and root as arguments instead of capturing them, because each
// one is applied to a tree of its own that does not exist yet when the table is built.
std::vector<Change> changes() {
  return {
      {"a world file grows",
       [](const testing::TempDir& dir, const std::string& n, const std::filesystem::path& root) {
         dir.write(n + "/saves/World A/region/r.0.0.mca", std::string(9000, 'r'));
         return Paths{root / "saves/World A/region/r.0.0.mca"};
       },
       false, false},
      {"a file is added to a mod",
       [](const testing::TempDir& dir, const std::string& n, const std::filesystem::path& root) {
         dir.write(n + "/mods/mod-0.jar", test::fabric_mod_jar("mod0", std::string(700, 'm')));
         return Paths{root / "mods/mod-0.jar"};
       },
       false, false},
      {"many mods change at once (read by the metadata workers)",
       [](const testing::TempDir& dir, const std::string& n, const std::filesystem::path& root) {
         // One known JAR is rewritten and the loop adds 20 new ones (2 to 21), so 21 paths are
         // reported. The root's size must take in both the replaced and the wholly new parts
         // without a walk.
         Paths changed{root / "mods/mod-1.jar"};
         dir.write(n + "/mods/mod-1.jar", test::fabric_mod_jar("mod1", std::string(500, 'm')));
         for (int i = 2; i < 22; ++i) {
           const std::string file = "mods/new-" + std::to_string(i) + ".jar";
           dir.write(n + "/" + file, test::fabric_mod_jar("new" + std::to_string(i), "New"));
           changed.push_back(root / file);
         }
         return changed;
       },
       false, false},
      {"a world is removed",
       [](const testing::TempDir&, const std::string&, const std::filesystem::path& root) {
         // Both reported paths are already gone when the refresh looks at them. The world's stored
         // size has to leave the root's total, and its row and its data pack's row have to leave
         // the index.
         std::filesystem::remove_all(root / "saves/World B");
         return Paths{root / "saves/World B", root / "saves/World B/level.dat"};
       },
       false, false},
      {"a world is added",
       [](const testing::TempDir& dir, const std::string& n, const std::filesystem::path& root) {
         dir.write(n + "/saves/World C/level.dat", test::level_dat("C", 1700000000000, "1.20.1"));
         dir.write(n + "/saves/World C/region/r.0.0.mca", std::string(5000, 'c'));
         return Paths{root / "saves/World C", root / "saves/World C/region/r.0.0.mca"};
       },
       false, false},
      {"a data pack inside a world changes",
       [](const testing::TempDir& dir, const std::string& n, const std::filesystem::path& root) {
         // The file grows from 2 to 900 bytes. It lies in the data pack and also in the world
         // around it, so both items' sizes must rise by 898.
         dir.write(n + "/saves/World B/datapacks/dp/data/x/t.json", std::string(900, 'd'));
         return Paths{root / "saves/World B/datapacks/dp/data/x/t.json"};
       },
       false, false},
      {"a data pack and the world around it change together",
       [](const testing::TempDir& dir, const std::string& n, const std::filesystem::path& root) {
         // The world grows by 898 bytes in its data pack and 2000 in the region file, 2898
         // together. The root must rise by 2898 too; adding the pack's own growth beside the
         // world's would count 898 bytes twice.
         dir.write(n + "/saves/World B/datapacks/dp/data/x/t.json", std::string(900, 'd'));
         dir.write(n + "/saves/World B/region/r.0.0.mca", std::string(2000, 'b'));
         return Paths{root / "saves/World B/datapacks/dp/data/x/t.json", root / "saves/World B/region/r.0.0.mca"};
       },
       false, false},
      {"a version's file changes (left out of the root's size)",
       [](const testing::TempDir& dir, const std::string& n, const std::filesystem::path& root) {
         // The version folder changes but its bytes are no part of the root's total, so the
         // derived root size must stay as it was, and there is no reason to walk.
         dir.write(n + "/versions/1.20.1/latest.log", std::string(800, 'l'));
         return Paths{root / "versions/1.20.1/latest.log"};
       },
       false, false},
      {"a world of the isolated version folder grows",
       [](const testing::TempDir& dir, const std::string& n, const std::filesystem::path& root) {
         dir.write(n + "/versions/iso/saves/Iso W/region/r.0.0.mca", std::string(3000, 'i'));
         return Paths{root / "versions/iso/saves/Iso W/region/r.0.0.mca"};
       },
       false, false},
      {"the isolated folder's own JAR changes (left out of its size)",
       [](const testing::TempDir& dir, const std::string& n, const std::filesystem::path& root) {
         // The JAR grows from 300 to 900 bytes, yet neither instance may change: it is left out of
         // the isolated folder's size, and that folder is left out of the root's.
         dir.write(n + "/versions/iso/iso.jar", std::string(900, 'j'));
         return Paths{root / "versions/iso/iso.jar"};
       },
       false, false},
      {"a file in a folder that is no item changes",
       [](const testing::TempDir& dir, const std::string& n, const std::filesystem::path& root) {
         // No stored item carries the size of the config folder, so the growth from 4 to 600 bytes
         // cannot be found by exchanging one item's figure for another. Only the root holds the
         // file, so the isolated folder is still derived.
         dir.write(n + "/config/a.cfg", std::string(600, 'c'));
         return Paths{root / "config/a.cfg"};
       },
       true, false},
      {"a file directly in the game folder changes",
       [](const testing::TempDir& dir, const std::string& n, const std::filesystem::path& root) {
         dir.write(n + "/options.txt", std::string(400, 'o'));
         return Paths{root / "options.txt"};
       },
       true, false},
      {"a file directly in the isolated folder changes",
       [](const testing::TempDir& dir, const std::string& n, const std::filesystem::path& root) {
         // Only the isolated instance is walked. The root keeps its derived size because the
         // version folders do not count towards it.
         dir.write(n + "/versions/iso/options.txt", std::string(400, 'o'));
         return Paths{root / "versions/iso/options.txt"};
       },
       false, true},
      {"a world appeared that nobody reported, besides a reported change",
       [](const testing::TempDir& dir, const std::string& n, const std::filesystem::path& root) {
         // World D is missing from the reported paths, so a sum over the reported changes would
         // leave it out. The root has to be walked, and the item count compared later also
         // requires that World D was stored.
         dir.write(n + "/saves/World D/level.dat", test::level_dat("D", 1700000000000, "1.20.1"));
         dir.write(n + "/saves/World A/region/r.0.0.mca", std::string(9000, 'r'));
         return Paths{root / "saves/World A/region/r.0.0.mca"};
       },
       true, false},
      {"the whole game folder is reported",
       [](const testing::TempDir& dir, const std::string& n, const std::filesystem::path& root) {
         // A report of the folder itself does not say what changed below it. The isolated folder
         // lies inside, so its stored figures cannot be relied on either and both instances are
         // walked.
         dir.write(n + "/saves/World A/region/r.0.0.mca", std::string(9000, 'r'));
         return Paths{root};
       },
       true, true},
  };
}

// Gives nullopt both when the index has no such item and when the item has no size. Callers that
// need a figure have to check for it.
std::optional<uint64_t> size_of(const std::filesystem::path& index_path, ItemKind kind,
                                const std::filesystem::path& path) {
  std::optional<records::Item> item = stored_item(index_path, item_id(kind, path));
  return item ? item->size : std::nullopt;
}

// The trust outlives a single refresh: it is handed to one run after another and remembers whether
// the figures they stored still agree. A test that needs a clean history replaces it.
struct DerivedSizeRun : ::testing::Test {
  testing::TempDir dir;
  std::shared_ptr<StoredSizeTrust> trust = std::make_shared<StoredSizeTrust>();

  // Refreshes a new tree `name` fully (after `before_full`), applies the change and the unseen
  // growth, refreshes it incrementally and compares what it stored with what a full refresh measures.
  void expect_change_refreshed(const Change& change, const std::string& name,
                               const std::function<void(const std::filesystem::path& root)>& before_full = {}) {
    // The first index goes through the full and then the incremental refresh. The second gets a
    // single full refresh at the end, so its figures owe nothing to the stored ones under test.
    const std::filesystem::path index_path = dir.path() / ("index-" + name + ".db");
    const std::filesystem::path check_path = dir.path() / ("check-" + name + ".db");
    const std::filesystem::path root = make_tree(dir, name);
    const std::filesystem::path iso = root / "versions/iso";
    records::Settings settings;
    settings.sources.push_back(test::root_source(root));
    // Has to come before the full refresh: a folder reported as unwatched here is unwatched while
    // that run goes on, so the run's completion does not clear it.
    if (before_full) before_full(root);
    ASSERT_TRUE(run_refresh(index_path, settings, std::nullopt, {}, nullptr, false, trust).outcome.ok());
    ASSERT_TRUE(trust->consistent());
    // Read between the two runs, so the incremental refresh is given the items as they were stored
    // before the change.
    const std::vector<records::Item> known = stored_items(index_path);

    const Paths changed = change.apply(dir, name, root);
    // Grows both unseen files without adding them to the reported paths. It comes after the full
    // refresh, or their growth would already be part of the stored sizes.
    dir.write(name + "/" + std::string(kUnseen), std::string(1 + kUnseenGrowth, 'u'));
    dir.write(name + "/versions/iso/" + std::string(kUnseen), std::string(1 + kUnseenGrowth, 'u'));
    const test::RunResult run = run_refresh(index_path, settings, changed, known, nullptr, false, trust);
    ASSERT_TRUE(run.outcome.ok()) << run.outcome.error().chain();
    EXPECT_TRUE(trust->consistent());

    // Runs after both the change and the unseen growth, so its sizes include the 11 bytes of each
    // instance.
    ASSERT_TRUE(run_refresh(check_path, settings).outcome.ok());
    for (const auto& [path, walked] : {std::pair{root, change.root_walked}, std::pair{iso, change.iso_walked}}) {
      SCOPED_TRACE(path.string());
      const std::optional<uint64_t> incremental = size_of(index_path, ItemKind::Instance, path);
      const std::optional<uint64_t> full = size_of(check_path, ItemKind::Instance, path);
      ASSERT_TRUE(incremental && full);
      // The exact difference shows how the size came about. If the full refresh measures 10011
      // bytes, a derived size must be 10000 and a walked one 10011. A part counted twice or left
      // out would miss both figures. For the root the gap is 11 and not 22, because the file below
      // the version folder does not count towards it.
      EXPECT_EQ(*incremental, *full - (walked ? 0 : kUnseenGrowth));
      EXPECT_TRUE(stored_item(index_path, item_id(ItemKind::Instance, path))->size_complete);
    }
    // The items around the changes carry the figures the full refresh measures, and nothing else is stored.
    const std::vector<records::Item> checked = stored_items(check_path);
    // Equal counts, together with the lookup of every checked id below, show that both indexes
    // hold the same items. A removed world that stayed behind would show up here as a surplus row.
    EXPECT_EQ(stored_items(index_path).size(), checked.size());
    for (const records::Item& item : checked) {
      // The instances were compared above, where the unseen growth is allowed for; a plain
      // comparison would fail for each derived one.
      if (item.kind == ItemKind::Instance) continue;
      std::optional<records::Item> incremental = stored_item(index_path, item.id);
      ASSERT_TRUE(incremental) << item.id;
      EXPECT_EQ(incremental->size, item.size) << item.id;
    }
  }
};

TEST_F(DerivedSizeRun, IncrementalRunStoresWhatAFullRefreshThenMeasures) {
  int n = 0;
  for (const Change& change : changes()) {
    SCOPED_TRACE(change.what);
    // Each change gets its own folder and index files (mc0, mc1 and so on) but shares the
    // fixture's trust. A failed ASSERT leaves only the helper, so the remaining changes are still
    // tried.
    expect_change_refreshed(change, "mc" + std::to_string(n++));
  }
}

// Stored figures that may not agree are never used: without the trust, after a run that stopped
// early, until a full refresh has completed again.
TEST_F(DerivedSizeRun, StoredSizesAreUsedOnlyWhileEveryRunSinceAFullOneCompleted) {
  const std::filesystem::path root = make_tree(dir, "mc");
  const std::filesystem::path index_path = dir.path() / "index.db";
  records::Settings settings;
  settings.sources.push_back(test::root_source(root));
  // Starts at the one byte that make_tree wrote. It also sets the world file's size, so that file
  // grows on each call as well: 4096 + 100 = 4196 bytes first, then 4096 + 1200 = 5296.
  uint64_t unseen = 1;
  // Runs an incremental refresh after a world grew and the unseen file grew; tells whether the
  // root's size took the unseen growth in, that is whether it was walked.
  auto walked_after_change = [&](std::shared_ptr<StoredSizeTrust> with, bool cancel) {
    // Read anew on each call, since the run before may have stored other sizes.
    const std::vector<records::Item> known = stored_items(index_path);
    const uint64_t before = *size_of(index_path, ItemKind::Instance, root);
    const uint64_t world_before = *size_of(index_path, ItemKind::World, root / "saves/World A");
    dir.write("mc/saves/World A/region/r.0.0.mca", std::string(4096 + 100 * unseen, 'r'));
    unseen += kUnseenGrowth;
    dir.write("mc/" + std::string(kUnseen), std::string(unseen, 'u'));
    // A cancelled run also reports success, so the outcome alone does not tell whether everything
    // was stored; the trust is what remembers it.
    const test::RunResult run = run_refresh(index_path, settings, Paths{root / "saves/World A/region/r.0.0.mca"}, known,
                                            nullptr, cancel, with);
    EXPECT_TRUE(run.outcome.ok());
    // Nothing is compared after a cancelled run, so this result means nothing and its caller
    // ignores it.
    if (cancel) return false;
    const uint64_t world_growth = *size_of(index_path, ItemKind::World, root / "saves/World A") - world_before;
    // A derived root rises by exactly the world's growth. A walk also finds the unseen bytes,
    // including those that earlier derived runs passed over, so the surplus is not always 11 and
    // only the inequality is tested.
    return *size_of(index_path, ItemKind::Instance, root) - before != world_growth;
  };

  ASSERT_TRUE(run_refresh(index_path, settings, std::nullopt, {}, nullptr, false, trust).outcome.ok());
  // This run does not touch the fixture's trust, which stays consistent from the full run. That is
  // why the next call can derive at once.
  EXPECT_TRUE(walked_after_change(nullptr, false)) << "no trust given";
  EXPECT_FALSE(walked_after_change(trust, false)) << "after a completed full run";
  EXPECT_FALSE(walked_after_change(trust, false)) << "after a completed incremental run";
  // The cancelled run began but never completed, so the trust stays broken from here until the
  // next full run.
  walked_after_change(trust, true);
  EXPECT_FALSE(trust->consistent());
  EXPECT_TRUE(walked_after_change(trust, false)) << "after a cancelled run";
  // The run before this one completed and even walked the root, but an incremental run looks only
  // at part of the tree and so cannot vouch for all stored figures.
  EXPECT_TRUE(walked_after_change(trust, false)) << "incremental runs do not restore it";
  ASSERT_TRUE(run_refresh(index_path, settings, std::nullopt, {}, nullptr, false, trust).outcome.ok());
  EXPECT_FALSE(walked_after_change(trust, false)) << "after the next full run";
}

// A folder that is not watched (an unplugged drive's source, a folder that cannot be watched) stops
// the derivation only of the instances at it, inside it or holding it; the others keep it.
TEST_F(DerivedSizeRun, AnUnwatchedFolderHasOnlyTheInstancesAroundItWalked) {
  struct Case {
    const char* what;
    // Computed from the root, because the tree is only created inside expect_change_refreshed.
    std::function<std::filesystem::path(const std::filesystem::path& root)> tainted;
    bool root_walked;
    bool iso_walked;
  };
  // Paths are compared by their parts and after normalising. A root "t1" is untouched by "t1x",
  // although the text begins the same, while "versions/./iso" means the isolated folder. A taint
  // in the isolated folder also reaches the root, whose folder holds it; one in "config" reaches
  // only the root.
  const std::vector<Case> cases{
      {"an offline source elsewhere", [&](const auto&) { return dir.path() / "usb/mc"; }, false, false},
      {"a folder whose name starts as the root's", [](const auto& root) { return root.string() + "x"; }, false, false},
      {"the folder of an instance", [](const auto& root) { return root / "versions/iso"; }, true, true},
      {"the same folder spelled with a dot", [](const auto& root) { return root / "versions/./iso"; }, true, true},
      {"a folder inside an instance", [](const auto& root) { return root / "versions/iso/saves"; }, true, true},
      {"a folder holding the instances", [&](const auto&) { return dir.path(); }, true, true},
      {"a folder of the root beside the other instance", [](const auto& root) { return root / "config"; }, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A world of each instance grows.
    const Change change{
        c.what,
        [](const testing::TempDir& d, const std::string& name, const std::filesystem::path& root) {
          d.write(name + "/saves/World A/region/r.0.0.mca", std::string(9000, 'r'));
          d.write(name + "/versions/iso/saves/Iso W/region/r.0.0.mca", std::string(7000, 'r'));
          return Paths{root / "saves/World A/region/r.0.0.mca", root / "versions/iso/saves/Iso W/region/r.0.0.mca"};
        },
        c.root_walked, c.iso_walked};
    // A taint survives the full run made while its folder is unwatched. The case that taints the
    // whole temporary folder would otherwise also reach the tree of the case after it.
    trust = std::make_shared<StoredSizeTrust>();
    expect_change_refreshed(change, "t" + std::to_string(n++),
                            [&](const std::filesystem::path& root) { trust->unwatched({c.tainted(root)}); });
  }
}

// An instance that turned into a link after discovery is refused as its walk would refuse it, also
// when no item around the changes needs measuring.
TEST_F(DerivedSizeRun, AnInstanceThatBecameALinkIsRefused) {
  const std::filesystem::path root = make_tree(dir, "mc");
  const std::filesystem::path iso = root / "versions/iso";
  const std::filesystem::path index_path = dir.path() / "index.db";
  records::Settings settings;
  settings.sources.push_back(test::root_source(root));
  ASSERT_TRUE(run_refresh(index_path, settings, std::nullopt, {}, nullptr, false, trust).outcome.ok());
  const std::vector<records::Item> known = stored_items(index_path);
  // The folder's own JAR does not count towards its size and no other item changed, so nothing
  // inside the instance needs measuring. The link then has to be noticed by the derivation itself.
  dir.write("mc/versions/iso/iso.jar", std::string(900, 'j'));
  bool swapped = false;
  const test::RunResult run = run_refresh(
      index_path, settings, Paths{iso / "iso.jar"}, known,
      [&](const RefreshEvent& event, std::atomic<bool>&) {
        // Swaps the folder once, at the first progress event, when discovery has already seen a
        // real folder. The flag is asserted after the run, so the test cannot pass without the
        // swap having happened.
        if (swapped || !std::holds_alternative<ProgressEvent>(event)) return;
        swapped = true;
        // The content stays reachable under the old path through the link, so reading it would
        // succeed. Only a check for the link itself can refuse the instance.
        std::filesystem::rename(iso, dir.path() / "iso-away");
        std::filesystem::create_directory_symlink(dir.path() / "iso-away", iso);
      },
      false, trust);
  ASSERT_TRUE(run.outcome.ok()) << run.outcome.error().chain();
  ASSERT_TRUE(swapped);
  const std::optional<records::Item> stored = stored_item(index_path, item_id(ItemKind::Instance, iso));
  ASSERT_TRUE(stored);
  // The item keeps its row but is marked unavailable, and its status names the failed size
  // calculation, instead of keeping a derived figure that looks valid.
  EXPECT_FALSE(stored->available);
  EXPECT_NE(stored->metadata_status.find("大小计算失败"), std::string::npos) << stored->metadata_status;
}

TEST(StoredSizeTrustTest, ABreakWhileARunGoesOnOutlastsTheRun) {
  StoredSizeTrust trust;
  // A run is bracketed by begin_run and end_run. The value from begin_run goes back into end_run,
  // which can thereby tell whether something broke in between; the flag says whether the run was a
  // full one.
  StoredSizeTrust::RunStart full = trust.begin_run();
  trust.end_run(full, true);
  EXPECT_TRUE(trust.consistent());

  StoredSizeTrust::RunStart incremental = trust.begin_run();
  EXPECT_TRUE(incremental.consistent);
  // Beginning a run already withdraws the trust, so a run that never reaches its end leaves it
  // withdrawn. The start value keeps the state from before.
  EXPECT_FALSE(trust.consistent()) << "while the run writes";
  trust.broken();
  trust.end_run(incremental, false);
  EXPECT_FALSE(trust.consistent());

  // This full run began before the break, so what it had stored by then may not agree with what
  // followed. Its completion must not restore the trust; only a full run begun afterwards does.
  StoredSizeTrust::RunStart next_full = trust.begin_run();
  trust.broken();
  trust.end_run(next_full, true);
  EXPECT_FALSE(trust.consistent()) << "a full run that began before the break";
  trust.end_run(trust.begin_run(), true);
  EXPECT_TRUE(trust.consistent());
}

// A size equal to this is taken as saturated: the true total may be larger, so subtracting parts
// from it would give a wrong rest.
constexpr uint64_t kLargest = std::numeric_limits<uint64_t>::max();

TEST(StoredRestTest, FiguresThatAreMissingOrDoNotAddUpAreRefused) {
  // The first flag marks a part that has vanished and the second one that is new. Both the
  // vanished and the unchanged kind were counted in the stored total; the new one was not.
  const InstanceSizePlan plan{
      {SubItemPart{"world:a", false, false}, SubItemPart{"mod:b", true, false}, SubItemPart{"world:new", false, true}}};
  // The fields are the size, whether it is complete, and whether the item's row is available.
  const StoredSize part{100, true, true};
  struct Case {
    const char* what;
    StoredSize instance;
    std::vector<std::optional<StoredSize>> parts;
    std::optional<SizeTotal> rest;
  };
  // The rest is the stored total minus the stored size of each part that is not new: 1000 - 100 -
  // 50 = 850. Parts equal to the total leave 0, which is valid, while 200 out of 150 is refused.
  // In the overflow case the sum would wrap round to 98 and look smaller than the total, so the
  // addition itself has to be checked.
  const std::vector<Case> cases = {
      {"consistent", {1000, true, true}, {part, StoredSize{50, true, true}, std::nullopt}, SizeTotal{850, true}},
      {"a new part's row is not looked at", {1000, true, true}, {part, part, StoredSize{}}, SizeTotal{800, true}},
      {"an incomplete total stays a lower bound", {1000, false, true}, {part, part, std::nullopt}, SizeTotal{800, false}},
      {"parts adding up to the total", {200, true, true}, {part, part, std::nullopt}, SizeTotal{0, true}},
      {"the total is absent", {std::nullopt, true, true}, {part, part, std::nullopt}, std::nullopt},
      {"the instance's row is unavailable", {1000, true, false}, {part, part, std::nullopt}, std::nullopt},
      {"the total is saturated", {kLargest, true, true}, {part, part, std::nullopt}, std::nullopt},
      {"a part has no row", {1000, true, true}, {std::nullopt, part, std::nullopt}, std::nullopt},
      {"a part's size is absent",
       {1000, true, true},
       {StoredSize{std::nullopt, true, true}, part, std::nullopt},
       std::nullopt},
      {"a part's row is unavailable", {1000, true, true}, {StoredSize{100, true, false}, part, std::nullopt}, std::nullopt},
      {"the parts exceed the total", {150, true, true}, {part, part, std::nullopt}, std::nullopt},
      {"the parts overflow",
       {kLargest - 1, true, true},
       {StoredSize{kLargest - 1, true, true}, part, std::nullopt},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<SizeTotal> rest = stored_rest(c.instance, plan, c.parts);
    // An ASSERT, because the comparisons below read both optionals and may only do so when both
    // are filled.
    ASSERT_EQ(rest.has_value(), c.rest.has_value());
    if (!rest) continue;
    EXPECT_EQ(rest->bytes, c.rest->bytes);
    EXPECT_EQ(rest->complete, c.rest->complete);
  }
}

TEST(DerivedTotalTest, NewSizesJoinTheRestAndDecideCompleteness) {
  const InstanceSizePlan plan{
      {SubItemPart{"world:a", false, false}, SubItemPart{"mod:b", true, false}, SubItemPart{"world:new", false, true}}};
  const SizeTotal rest{800, true};
  // 800 + 120 + 30 = 950. The missing middle figure is accepted because the plan marks that part
  // as vanished.
  std::optional<SizeTotal> total = derived_total(rest, plan, {SizeTotal{120, true}, std::nullopt, SizeTotal{30, true}});
  ASSERT_TRUE(total);
  EXPECT_EQ(total->bytes, 950u) << "a vanished part adds nothing";
  EXPECT_TRUE(total->complete);

  // One part that was measured incompletely makes the whole sum a lower bound. The next call shows
  // the same for an incomplete rest.
  total = derived_total(rest, plan, {SizeTotal{120, false}, std::nullopt, SizeTotal{30, true}});
  ASSERT_TRUE(total);
  EXPECT_FALSE(total->complete);
  total = derived_total(SizeTotal{800, false}, plan, {SizeTotal{120, true}, std::nullopt, SizeTotal{30, true}});
  ASSERT_TRUE(total);
  EXPECT_FALSE(total->complete);

  // Adding 150 to a value 5 below the limit must stop at the limit; wrapping round would store a
  // tiny size.
  total = derived_total(SizeTotal{kLargest - 5, true}, plan, {SizeTotal{120, true}, std::nullopt, SizeTotal{30, true}});
  ASSERT_TRUE(total);
  EXPECT_EQ(total->bytes, kLargest) << "saturates";

  // The first part is not marked as vanished, so its missing figure means an unknown size. No
  // total is given, since counting it as zero would be wrong.
  EXPECT_FALSE(derived_total(rest, plan, {std::nullopt, std::nullopt, SizeTotal{30, true}}))
      << "a part still there whose measurement failed";
}

// A folder's taint through what happens after it was seen unwatched while a full run completed: it
// lasts until a full run completes during which the folder was watched throughout, and nothing but
// that clears it.
TEST(StoredSizeTrustTest, AnUnwatchedFolderStaysTaintedUntilAFullRunWhileItWasWatchedCompletes) {
  const std::filesystem::path folder = "/media/usb/mc";
  const std::filesystem::path inside = folder / "versions/a";
  const std::filesystem::path elsewhere = "/home/u/.minecraft";
  auto full = [](StoredSizeTrust& trust) { trust.end_run(trust.begin_run(), true); };
  auto incremental = [](StoredSizeTrust& trust) { trust.end_run(trust.begin_run(), false); };
  struct Case {
    const char* what;
    std::function<void(StoredSizeTrust&)> then;
    bool tainted;
    bool consistent;
  };
  const std::vector<Case> cases{
      {"still unwatched through the next full run", full, true, true},
      {"watched again, then incremental runs",
       [&](StoredSizeTrust& t) {
         // Each call replaces the set of folders that are unwatched at present. An empty set means
         // all are watched again, but it does not lift the taint left by the time before.
         t.unwatched({});
         incremental(t);
         incremental(t);
       },
       true, true},
      {"watched again during a full run that began while it was not",
       [](StoredSizeTrust& t) {
         // The folder was still unwatched when this run began, so changes made early in the run
         // may have gone unnoticed.
         const StoredSizeTrust::RunStart start = t.begin_run();
         t.unwatched({});
         t.end_run(start, true);
       },
       true, true},
      {"unwatched for a moment during a full run",
       [](StoredSizeTrust& t) {
         // The folder is watched at the start and at the end of the run. Comparing only those two
         // moments would miss the gap between them.
         t.unwatched({});
         const StoredSizeTrust::RunStart start = t.begin_run();
         t.unwatched({"/media/usb/mc"});
         t.unwatched({});
         t.end_run(start, true);
       },
       true, true},
      {"watched again before a full run that completes",
       [&](StoredSizeTrust& t) {
         t.unwatched({});
         full(t);
       },
       false, true},
      {"another folder unwatched during that full run",
       [](StoredSizeTrust& t) {
         // Taint is kept for each folder: the run clears the first one, which was watched
         // throughout, although another folder was lost meanwhile.
         t.unwatched({});
         const StoredSizeTrust::RunStart start = t.begin_run();
         t.unwatched({"/media/other"});
         t.end_run(start, true);
       },
       false, true},
      {"watched again before a full run that a break interrupted",
       [](StoredSizeTrust& t) {
         // The break spoils the run as a whole, so it restores neither the consistency nor the
         // trust in the folder.
         t.unwatched({});
         const StoredSizeTrust::RunStart start = t.begin_run();
         t.broken();
         t.end_run(start, true);
       },
       true, false},
      {"watched again before a full run that did not complete",
       [](StoredSizeTrust& t) {
         t.unwatched({});
         (void)t.begin_run();
       },
       true, false},
      {"and the full run after that completes",
       [&](StoredSizeTrust& t) {
         // The spoiled run clears nothing, and the full run after it clears both, because it began
         // after the break and with the folder watched.
         t.unwatched({});
         const StoredSizeTrust::RunStart start = t.begin_run();
         t.broken();
         t.end_run(start, true);
         full(t);
       },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoredSizeTrust trust;
    // Common starting point: the stored figures are consistent as a whole, yet the folder is
    // tainted because it was unwatched during the full run.
    trust.unwatched({folder});
    full(trust);
    ASSERT_TRUE(trust.trusts(elsewhere));
    ASSERT_FALSE(trust.trusts(inside));
    c.then(trust);
    EXPECT_EQ(trust.consistent(), c.consistent);
    EXPECT_EQ(trust.trusts(elsewhere), c.consistent);
    // Without consistency no path is trusted at all. With it, a taint reaches the folder, what
    // lies inside it and the folder that holds it.
    for (const std::filesystem::path& path : {folder, inside, folder.parent_path()}) {
      EXPECT_EQ(trust.trusts(path), c.consistent && !c.tainted) << path;
    }
    // What a run that begins now may derive.
    const StoredSizeTrust::RunStart next = trust.begin_run();
    // begin_run withdraws the trust's own consistency, so the run has to ask its start value,
    // which keeps the answers from the moment before.
    EXPECT_EQ(next.trusts(inside), c.consistent && !c.tainted);
    EXPECT_EQ(next.trusts(elsewhere), c.consistent);
  }
}

}  // namespace
}  // namespace larkspan::scanner
