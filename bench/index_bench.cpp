// Fills a fresh index with 100,000 synthetic items through the item store, then times the list query for
// each sort order, with and without a search text and with each filter, as the window lists them (rows
// read in the table's order into the compact list, in parts side by side when the list is long, then
// put in order); beside each, the same statement stepped bare through SQLite without reading the rows,
// and the list read by that one statement alone (one_statement_ms). The cases named items_* read whole item
// records in the query's order (query_items, which the window's list no longer uses), beside the
// sorted statement stepped bare; query_items reads the rows in the table's order and sorts them itself,
// so those lines also give that statement stepped bare (bare_table_order_ms).
// Prints: store_100k_ms=<x>, id_index_check_ms=<x> (the check a refresh makes before it writes, on a new
// connection), then one line per case: case=<name> rows=<n> median_ms=<x> bare_sql_ms=<y>
// [one_statement_ms=<z>] [bare_table_order_ms=<z>].
// LARKSPAN_BENCH_CASES=<prefix> runs only the cases whose names start with it.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "index/annotations.hpp"
#include "index/index.hpp"
#include "index/item_ids_check.hpp"
#include "index/item_query.hpp"
#include "index/item_store.hpp"
#include "index/split_list_read.hpp"
#include "paths/paths.hpp"
#include "platform/allocator_tuning.hpp"
#include "records/item.hpp"

namespace {

using larkspan::index::Index;
using larkspan::index::ItemQuery;
using larkspan::index::ItemSort;
using larkspan::records::Item;
using larkspan::records::ItemKind;
using Clock = std::chrono::steady_clock;

constexpr int kItemCount = 100000;
constexpr int kRepetitions = 7;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

  std::string word() {
    static const char* const kWords[] = {"stone", "iron",    "craft", "dragon", "forest",  "ocean",  "nether",
                                         "sky",   "block",   "tech",  "magic",  "village", "castle", "mine",
                                         "red",   "quantum", "farm",  "shader", "light",   "pixel",  "vanilla",
                                         "plus",  "core",    "lib",   "api",    "fabric",  "forge",  "biomes",
                                         "mobs",  "tweaks",  "模组",  "世界",   "生存",    "建筑",   "Мир",
                                         "Ёлка",  "Élan",    "Über",  "Ωmega",  "sodium"};
    return kWords[number(0, static_cast<int>(std::size(kWords)) - 1)];
  }

  std::string title(int words) {
    std::string text;
    for (int i = 0; i < words; ++i) {
      if (i > 0) text += ' ';
      std::string w = word();
      if (chance(0.5) && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 'a' + 'A');
      text += w;
    }
    return text;
  }

  // Mostly short, sometimes a few KiB, as real mod and pack descriptions are.
  std::string description() {
    const int target = chance(0.1) ? number(1024, 4096) : number(20, 400);
    std::string text;
    while (static_cast<int>(text.size()) < target) {
      text += title(number(3, 9));
      text += ". ";
    }
    return text;
  }

 private:
  std::mt19937 random_;
};

struct KindShare {
  ItemKind kind;
  const char* folder;
  int per_mille;
};

const KindShare kShares[] = {
    {ItemKind::World, "saves", 40},         {ItemKind::Version, "versions", 10},
    {ItemKind::Instance, "instances", 5},   {ItemKind::ResourcePack, "resourcepacks", 120},
    {ItemKind::Mod, "mods", 600},           {ItemKind::ShaderPack, "shaderpacks", 25},
    {ItemKind::DataPack, "datapacks", 200},
};

std::vector<Item> make_items(Generator& g) {
  const std::vector<std::string> sources = {"/home/player/.minecraft", "/home/player/Games/PCL/.minecraft",
                                            "/data/整合包/.minecraft", "/mnt/old/minecraft"};
  std::vector<std::string> game_dirs;
  for (const auto& s : sources) {
    for (int i = 0; i < 6; ++i) game_dirs.push_back(s + "/versions/" + g.title(1) + "-1.20." + std::to_string(i));
  }
  std::vector<Item> items;
  items.reserve(kItemCount);
  int serial = 0;
  for (const KindShare& share : kShares) {
    const int count = kItemCount * share.per_mille / 1000;
    for (int i = 0; i < count; ++i, ++serial) {
      Item item;
      item.kind = share.kind;
      const std::string& source = sources[static_cast<size_t>(g.number(0, static_cast<int>(sources.size()) - 1))];
      const std::string& game_dir = game_dirs[static_cast<size_t>(g.number(0, static_cast<int>(game_dirs.size()) - 1))];
      item.source = source;
      item.root = source;
      item.name = g.title(g.number(1, 4));
      item.folder = item.name + "-" + std::to_string(serial) +
                    (share.kind == ItemKind::Mod || g.chance(0.5) ? ".jar" : "");
      item.path = std::filesystem::path(game_dir) / share.folder / item.folder;
      item.id = std::string(larkspan::records::item_kind_index_text(item.kind)) + ":" +
                larkspan::paths::compare_key(item.path);
      item.game_dir = std::filesystem::path(game_dir);
      item.ownership = std::filesystem::path(game_dir).filename().string();
      if (g.chance(0.7)) item.version_id = "1.20." + std::to_string(g.number(0, 6));
      if (g.chance(0.5)) item.game_version = "1." + std::to_string(g.number(8, 21));
      if (!g.chance(0.05)) item.size = static_cast<uint64_t>(g.number(1000, 2000000000));
      item.size_complete = g.chance(0.9);
      if (!g.chance(0.03)) item.modified_ms = 1600000000000LL + g.number(0, 1000000000) * 100LL;
      if (share.kind == ItemKind::World && g.chance(0.8))
        item.last_played_ms = 1650000000000LL + g.number(0, 1000000000);
      item.metadata_status = "已读取元信息";
      if (share.kind != ItemKind::World && share.kind != ItemKind::Version && share.kind != ItemKind::Instance) {
        larkspan::records::ContentMetadata content;
        content.description = g.description();
        if (share.kind == ItemKind::Mod) {
          content.declared_id = "mod_" + std::to_string(serial);
          content.declared_version = "1." + std::to_string(g.number(0, 30)) + ".0";
          content.loaders = {g.chance(0.5) ? "fabric" : "forge"};
        }
        for (int a = g.number(1, 3); a > 0; --a) content.authors.push_back(g.title(2));
        content.compatibility = {"minecraft >=1." + std::to_string(g.number(16, 21))};
        content.preview_entry = "pack.png";
        item.content = std::move(content);
      }
      items.push_back(std::move(item));
    }
  }
  return items;
}

template <class T>
T must(larkspan::Result<T> result, const char* what) {
  if (!result) {
    std::fprintf(stderr, "%s: %s\n", what, result.error().chain().c_str());
    std::exit(1);
  }
  return std::move(result).value();
}

void must(const larkspan::Status& status, const char* what) {
  if (!status) {
    std::fprintf(stderr, "%s: %s\n", what, status.error().chain().c_str());
    std::exit(1);
  }
}

struct Case {
  std::string name;
  ItemQuery query;
  // Read as whole item records in the query's order, as the callers of query_items read them, instead
  // of the window's compact list.
  bool full_items = false;
};

}  // namespace

int main(int argc, char** argv) {
  // The allocator is set up as the program sets it up at start.
  (void)larkspan::platform::tune_allocator();
  // An optional argument names a directory whose index is kept afterwards, for inspection.
  const bool keep = argc > 1;
  const auto dir = keep ? std::filesystem::path(argv[1])
                        : std::filesystem::temp_directory_path() /
                              ("larkspan-index-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  std::filesystem::remove(dir / "index.db");
  {
    Index index = must(larkspan::index::open(dir / "index.db"), "open");
    Generator g(20240611);
    const std::vector<Item> items = make_items(g);

    const auto store_start = Clock::now();
    must(larkspan::index::store_items(index, items, 1), "store");
    std::printf("store_100k_ms=%.1f\n", ms_since(store_start));
    std::fflush(stdout);
    if (std::getenv("LARKSPAN_BENCH_STORE_ONLY") != nullptr) return 0;

    // The check each refresh makes on its own new connection before it writes: the table's rows against
    // the entries of the ids' index.
    std::vector<double> id_checks;
    for (int r = 0; r < kRepetitions; ++r) {
      Index fresh = must(larkspan::index::open(dir / "index.db"), "open");
      const auto check_start = Clock::now();
      must(larkspan::index::check_item_ids_indexed(fresh), "id index check");
      id_checks.push_back(ms_since(check_start));
    }
    std::printf("id_index_check_ms=%.1f\n", median(id_checks));
    std::fflush(stdout);

    // Marks on a few items: favorites, tags and opened times.
    for (size_t i = 0; i < items.size(); i += 97) {
      must(larkspan::index::set_annotations(index, items[i].id, i % 2 == 0, {g.title(1), "Survival"}), "annotate");
      if (i % 3 == 0) must(larkspan::index::mark_opened(index, items[i].id), "open mark");
    }

    std::vector<Case> cases;
    const char* const sort_names[] = {"name", "size_desc", "size_asc", "time_desc", "time_asc", "ownership", "recent"};
    for (int s = 0; s < 7; ++s) {
      ItemQuery query;
      query.sort = static_cast<ItemSort>(s);
      cases.push_back({std::string("sort_") + sort_names[s], query});
      query.text = "Dragon Forest";
      cases.push_back({std::string("search_") + sort_names[s], query});
    }
    ItemQuery rare;
    rare.text = "quantum sky";
    cases.push_back({"search_rare_name", rare});
    ItemQuery unicode;
    unicode.text = "МИР";
    cases.push_back({"search_cyrillic_name", unicode});
    auto filter = [&](const char* name, auto change) {
      ItemQuery query;
      change(query);
      cases.push_back({name, query});
    };
    filter("filter_kind_mod", [](ItemQuery& q) { q.kind = static_cast<uint8_t>(ItemKind::Mod); });
    filter("filter_kind_world", [](ItemQuery& q) { q.kind = static_cast<uint8_t>(ItemKind::World); });
    filter("filter_game_dir", [&](ItemQuery& q) { q.game_dir = larkspan::paths::display_text(*items[5].game_dir); });
    filter("filter_source", [&](ItemQuery& q) { q.source = items[5].source; });
    filter("filter_tag", [](ItemQuery& q) { q.tag = "survival"; });
    filter("filter_favourites", [](ItemQuery& q) { q.favourites_only = true; });
    filter("filter_recent", [](ItemQuery& q) {
      q.recent_only = true;
      q.sort = ItemSort::RecentlyOpened;
    });
    // Whole records: every item (the storage analysis, the duplicate search, moving annotations after
    // a rename) and one kind (the instances for an operation or the watcher, the data packs of a full
    // refresh).
    cases.push_back({"items_all", ItemQuery{}, true});
    ItemQuery instances;
    instances.kind = static_cast<uint8_t>(ItemKind::Instance);
    cases.push_back({"items_kind_instance", instances, true});
    ItemQuery data_packs;
    data_packs.kind = static_cast<uint8_t>(ItemKind::DataPack);
    cases.push_back({"items_kind_data_pack", data_packs, true});

    const char* const only = std::getenv("LARKSPAN_BENCH_CASES");
    // The list statement stepped bare through SQLite, without reading the rows; false when a step fails.
    auto step_bare = [&](const ItemQuery& query, larkspan::index::ListOrder order, std::vector<double>& times) {
      const auto bare_start = Clock::now();
      auto statement = must(larkspan::index::prepare_list_query(index, query, order), "prepare");
      int rc = 0;
      while ((rc = sqlite3_step(statement.handle())) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "bare step failed: %s\n", sqlite3_errstr(rc));
        return false;
      }
      times.push_back(ms_since(bare_start));
      return true;
    };
    for (const Case& c : cases) {
      if (only != nullptr && !c.name.starts_with(only)) continue;
      std::vector<double> full, bare, bare_table_order, one_statement;
      size_t rows = 0;
      for (int r = 0; r < kRepetitions; ++r) {
        if (!step_bare(c.query,
                       c.full_items ? larkspan::index::ListOrder::Sorted : larkspan::index::ListOrder::TableOrder, bare)) {
          return 1;
        }
        if (c.full_items && !step_bare(c.query, larkspan::index::ListOrder::TableOrder, bare_table_order)) return 1;

        auto full_start = Clock::now();
        if (c.full_items) {
          rows = must(larkspan::index::query_items(index, c.query), "query").size();
        } else {
          rows = must(larkspan::index::read_listed_items(index, c.query), "query").size();
        }
        full.push_back(ms_since(full_start));
        if (!c.full_items) {
          const auto one_start = Clock::now();
          if (must(larkspan::index::query_listed_items(index, c.query), "query").size() != rows) {
            std::fprintf(stderr, "%s: the list read in parts and by one statement differ\n", c.name.c_str());
            return 1;
          }
          one_statement.push_back(ms_since(one_start));
        }
      }
      std::printf("case=%s rows=%zu median_ms=%.1f bare_sql_ms=%.1f", c.name.c_str(), rows, median(full), median(bare));
      if (!c.full_items) std::printf(" one_statement_ms=%.1f", median(one_statement));
      if (c.full_items) std::printf(" bare_table_order_ms=%.1f", median(bare_table_order));
      std::printf("\n");
    }
  }
  std::error_code ec;
  if (!keep) std::filesystem::remove_all(dir, ec);
  return 0;
}
