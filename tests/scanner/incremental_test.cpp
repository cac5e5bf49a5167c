// The incremental selection and the orderings it and the watcher share.

#include <gtest/gtest.h>

#include <algorithm>

#include "scanner/incremental.hpp"
#include "scanner/orderings.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::scanner {
namespace {

using records::ItemKind;

// Tests how a set of changed paths narrows a scan: which paths a change touches, which known items
// count as vanished, and which discovered items are kept. The vanished and kept checks share one
// temporary tree and one list of known items, so a single set of changes is judged from both
// sides. The last test fixes the sort orders using plain values, without touching the disk.
TEST(TouchesChangedPath, PrefixRulesNeedTheSeparator) {
  const std::vector<std::filesystem::path> changed = {"/g/saves/W/level.dat", "/g/mods"};
  struct Case {
    const char* path;
    bool touches;
  };
  // Sharing leading characters is not enough: "/g/modsextra" begins with "/g/mods", but the next
  // character is "e" rather than a separator.
  for (const Case& c : std::vector<Case>{{"/g/saves/W", true},     // the change lies inside the item
                                         {"/g/mods/a.jar", true},  // the item lies inside the change
                                         {"/g/mods", true},        // equal
                                         {"/g/modsextra/a.jar", false},
                                         {"/g/saves/W2", false},
                                         {"/G/mods/a.jar", false}}) {  // keys are case-sensitive here
    EXPECT_EQ(touches_changed_path(changed, c.path), c.touches) << c.path;
  }
  EXPECT_FALSE(touches_changed_path({}, "/g"));
}

// The id joins kind and path but leaves out the source, so the same path under two kinds gives two
// ids.
records::Item known(ItemKind kind, const std::filesystem::path& path, const std::string& source) {
  records::Item item;
  item.kind = kind;
  item.path = path;
  item.source = source;
  item.id = std::string(records::item_kind_index_text(kind)) + ":" + path.string();
  return item;
}

TEST(VanishedItems, OnlyGoneItemsOfScannedSourcesAroundChanges) {
  testing::TempDir dir;
  const auto base = std::filesystem::canonical(dir.path());
  dir.write("g/mods/kept.jar", "x");
  dir.write("g/saves/W/datapacks/dp/data/x.json", "{}");  // pack.mcmeta removed: no longer a data pack
  dir.write("g/saves/W/datapacks/ok/pack.mcmeta", R"({"pack":{"pack_format":10,"description":"d"}})");
  dir.write("g/saves/W/datapacks/ok/data/x.json", "{}");
  // Each entry that must not be reported fails one condition: kept.jar exists, offline.jar belongs
  // to an unscanned source, far/gone.jar lies outside the changes, ok is still a complete pack,
  // and discovered.jar was found by the scan. The assertions use positions in this list, so its
  // order matters.
  const std::vector<records::Item> items = {
      known(ItemKind::Mod, base / "g/mods/gone.jar", "src"),
      known(ItemKind::Mod, base / "g/mods/kept.jar", "src"),
      known(ItemKind::Mod, base / "g/mods/offline.jar", "other"),
      known(ItemKind::Mod, base / "g/far/gone.jar", "src"),
      known(ItemKind::DataPack, base / "g/saves/W/datapacks/dp", "src"),
      known(ItemKind::DataPack, base / "g/saves/W/datapacks/ok", "src"),
      known(ItemKind::Mod, base / "g/mods/discovered.jar", "src"),
  };
  // This jar is never written to disk, so only its id in this set keeps it from being reported.
  const std::unordered_set<std::string> discovered = {items[6].id};
  const ChangedPaths changed({base / "g/mods", base / "g/saves"});
  std::vector<index::KnownItem> known_items;
  for (const records::Item& item : items) known_items.push_back(index::KnownItem::of(item));
  const std::vector<std::string> gone = vanished_items(known_items, discovered, changed, {"src"});
  EXPECT_EQ(gone, (std::vector<std::string>{items[0].id, items[4].id}));

  const std::vector<records::Item> discovered_items = {known(ItemKind::Mod, base / "g/mods/kept.jar", "src"),
                                                       known(ItemKind::Mod, base / "g/new.jar", "src"),
                                                       known(ItemKind::Mod, base / "g/far/x.jar", "src")};
  std::vector<index::KnownItem> with_far_known = known_items;
  // Makes far/x.jar a known item outside the changes, so it is dropped. new.jar is also outside
  // them but stays because it is not known.
  with_far_known.push_back(index::KnownItem::of(discovered_items[2]));
  const auto kept = reduce_to_changed(discovered_items, with_far_known, changed);
  // Stops the test before the indexing below could run past the end.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].path, base / "g/mods/kept.jar");
  EXPECT_EQ(kept[1].path, base / "g/new.jar");
}

TEST(Orderings, PathKeyLengthAndItemRank) {
  std::vector<std::filesystem::path> paths = {"/Games 2", "/Games/mods", "/Games"};
  std::stable_sort(paths.begin(), paths.end(), path_before);
  // A space sorts before "/" as text, so "/Games 2" precedes "/Games/mods"; comparing path
  // component by component would swap them.
  EXPECT_EQ(paths, (std::vector<std::filesystem::path>{"/Games", "/Games 2", "/Games/mods"}));

  std::vector<std::string> keys = {"/a/b", "/b", "/a"};
  std::stable_sort(keys.begin(), keys.end(),
                   [](const std::string& a, const std::string& b) { return key_length_before(a, b); });
  // "/b" comes before "/a" in the input, so the equal-length pair is ordered by text, not by
  // stability.
  EXPECT_EQ(keys, (std::vector<std::string>{"/a", "/b", "/a/b"}));

  auto item = [](ItemKind kind, const char* path, const char* root, const char* name) {
    records::Item out;
    out.kind = kind;
    out.path = path;
    out.root = root;
    out.name = name;
    return out;
  };
  // "/r//" still counts as the root despite its trailing slashes, while "/R" does not, because
  // case matters.
  std::vector<records::Item> items = {item(ItemKind::Mod, "/r/mods/a", "/r", "mod"),
                                      item(ItemKind::Instance, "/r//", "/r", "root"),
                                      item(ItemKind::Instance, "/r/versions/a", "/r", "iso1"),
                                      item(ItemKind::Version, "/r/versions/a", "/r", "ver"),
                                      item(ItemKind::Instance, "/r/versions/b", "/r", "iso2"),
                                      item(ItemKind::Instance, "/R", "/r", "case")};
  // The three instances outside the root must keep their input order, which an unstable sort would
  // not guarantee for equal ranks.
  std::stable_sort(items.begin(), items.end(), item_rank_before);
  std::vector<std::string> names;
  for (const auto& i : items) names.push_back(i.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ver", "iso1", "iso2", "case", "root", "mod"}));
}

}  // namespace
}  // namespace larkspan::scanner
