// write_wait_bench [COUNT...]: how long another writer of the index waits while a full refresh runs.
// For each count (default 4000 and 20000) a Minecraft root with that many mod files is refreshed on a
// fresh index while a second connection, as the controller's, saves the settings every 20 ms. The run
// is made twice, after one uncounted run that reads the folders once: with the two connections sharing
// their write turns, as the program opens them, and without. Then, with shared turns, the end of a
// refresh that deletes all those rows: as stale rows once the mods are gone ("_stale_end"), and as
// the rows of a source no longer registered ("_dropped_end"); each wait there covers the whole run.
// Prints key=value lines: the items stored, the refresh's time, the number of writes and the
// longest and median wait of one write, in milliseconds.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_timing.hpp"
#include "index/index.hpp"
#include "index/item_query.hpp"
#include "index/settings_row.hpp"
#include "index/write_turns.hpp"
#include "platform/resource_limits.hpp"
#include "records/settings.hpp"
#include "scanner/refresh_index.hpp"

using namespace larkspan;

namespace {

constexpr std::chrono::milliseconds kWriteEvery{20};

struct Waits {
  std::size_t items = 0;
  double refresh_ms = 0;
  std::vector<double> waits_ms;
  std::string failure;
};

void fail(const std::string& text) {
  std::cerr << text << "\n";
  std::exit(1);
}

// A root holding `count` mod files (not archives: the refresh reads each, finds no descriptor and
// stores it) and an empty world.
std::filesystem::path make_root(const std::filesystem::path& base, int count) {
  const std::filesystem::path root = base / "mc";
  std::filesystem::create_directories(root / "mods");
  std::filesystem::create_directories(root / "saves" / "World");
  for (int i = 0; i < count; ++i) {
    std::ofstream(root / "mods" / ("mod-" + std::to_string(i) + ".jar")) << "mod " << i;
  }
  return root;
}

// Runs the refresh of `sources` on the index at `index_path` while the second connection writes.
Waits measure_refresh(const std::filesystem::path& index_path, const std::vector<std::filesystem::path>& sources,
                      const std::shared_ptr<index::WriteTurns>& turns) {
  Waits waits;
  std::atomic<bool> refreshing{true};
  std::thread controller([&] {
    Result<index::Index> own = index::open(index_path, index::OpenOptions{nullptr, turns});
    if (!own) {
      waits.failure = own.error().chain();
      return;
    }
    while (refreshing) {
      const bench::Clock::time_point start = bench::Clock::now();
      if (Status saved = index::save_settings(*own, records::Settings{}); !saved) waits.failure = saved.error().chain();
      waits.waits_ms.push_back(bench::ms_since(start));
      std::this_thread::sleep_for(kWriteEvery);
    }
  });

  scanner::RefreshJob job;
  job.index_path = index_path;
  for (const std::filesystem::path& root : sources) {
    job.settings.sources.push_back(records::Source{root, records::SourceKind::Root, std::nullopt});
  }
  job.turns = turns;
  const bench::Clock::time_point start = bench::Clock::now();
  Result<bool> outcome = scanner::refresh_index(job);
  waits.refresh_ms = bench::ms_since(start);
  refreshing = false;
  controller.join();
  if (!outcome) fail("refresh: " + outcome.error().chain());
  if (!waits.failure.empty()) fail("write: " + waits.failure);

  Result<index::Index> read = index::open(index_path);
  if (!read) fail("index: " + read.error().chain());
  Result<std::vector<records::Item>> items = index::query_items(*read, index::ItemQuery{});
  if (!items) fail("query: " + items.error().chain());
  waits.items = items->size();
  return waits;
}

// A refresh of the root on a fresh index.
Waits measure(const std::filesystem::path& base, const std::filesystem::path& root, bool shared_turns,
              const std::string& name) {
  const std::filesystem::path index_path = base / (name + ".db");
  {
    Result<index::Index> created = index::open(index_path);
    if (!created) fail("index: " + created.error().chain());
  }
  return measure_refresh(index_path, {root}, shared_turns ? std::make_shared<index::WriteTurns>() : nullptr);
}

// The ends of refreshes that delete every row of the root, on the index a full refresh of it made:
// its mods gone since (the refresh deletes them as stale rows), and the root dropped from the settings
// for another one (the refresh deletes the rows of a source no longer registered).
struct EndWaits {
  Waits stale;
  Waits dropped;
};

EndWaits measure_ends(const std::filesystem::path& base, const std::filesystem::path& root) {
  const std::filesystem::path index_path = base / "ends.db";
  auto turns = std::make_shared<index::WriteTurns>();
  {
    Result<index::Index> created = index::open(index_path);
    if (!created) fail("index: " + created.error().chain());
  }
  (void)measure_refresh(index_path, {root}, turns);
  const std::filesystem::path away = base / "mods-away";
  std::filesystem::rename(root / "mods", away);
  std::filesystem::create_directories(root / "mods");
  EndWaits ends;
  ends.stale = measure_refresh(index_path, {root}, turns);
  std::filesystem::remove(root / "mods");
  std::filesystem::rename(away, root / "mods");
  (void)measure_refresh(index_path, {root}, turns);
  const std::filesystem::path other = base / "other";
  std::filesystem::create_directories(other / "saves" / "World");
  ends.dropped = measure_refresh(index_path, {other}, turns);
  return ends;
}

void print(const std::string& prefix, const Waits& waits) {
  // A refresh that ended before the other connection wrote once has no wait to show.
  if (waits.waits_ms.empty()) fail(prefix + ": no write ran during the refresh, so no wait was measured");
  std::vector<double> sorted = waits.waits_ms;
  std::sort(sorted.begin(), sorted.end());
  const double longest = sorted.empty() ? 0 : sorted.back();
  const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
  std::printf("%s_items=%zu\n%s_refresh_ms=%.0f\n%s_writes=%zu\n%s_worst_wait_ms=%.1f\n%s_median_wait_ms=%.2f\n",
              prefix.c_str(), waits.items, prefix.c_str(), waits.refresh_ms, prefix.c_str(), sorted.size(),
              prefix.c_str(), longest, prefix.c_str(), median);
}

}  // namespace

int main(int argc, char** argv) {
  (void)platform::raise_open_file_limit();
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    const long count = std::strtol(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || count < 0 || count > 1000000) {
      std::fprintf(stderr, "usage: write_wait_bench [MODS (0 to 1000000)]...\n");
      return 2;
    }
    counts.push_back(static_cast<int>(count));
  }
  if (counts.empty()) counts = {4000, 20000};

  char pattern[] = "/tmp/larkspan-write-wait-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) fail("mkdtemp failed");
  const std::filesystem::path base(pattern);
  for (int count : counts) {
    const std::filesystem::path folder = base / std::to_string(count);
    const std::filesystem::path root = make_root(folder, count);
    const std::string name = "mods_" + std::to_string(count);
    (void)measure(folder, root, true, "warm-up");  // the folders read once, as by an earlier refresh
    print(name + "_turns", measure(folder, root, true, "turns"));
    print(name + "_no_turns", measure(folder, root, false, "plain"));
    const EndWaits ends = measure_ends(folder, root);
    print(name + "_turns_stale_end", ends.stale);
    print(name + "_turns_dropped_end", ends.dropped);
    std::fflush(stdout);
  }
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
  return 0;
}
