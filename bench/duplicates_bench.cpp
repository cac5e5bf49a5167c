// The duplicate finder over the pack and mod files below DIR against
// `b3sum --num-threads 1 --no-mmap` over the files the finder reads.
// Usage: duplicates_bench DIR   Prints key=value lines.
//
// Candidates are found the way the index lists packs and mods (the scanner's discovery is not used
// here): the direct entries of every folder named resourcepacks, shaderpacks, mods or datapacks
// below DIR, links not followed. They are written to a list file; every run of the finder is a
// fresh process (this program again, with --single-run LIST) that reads the list, as b3sum reads
// its arguments, alternating with b3sum: one warm-up of each, then several pairs, reported as medians.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_timing.hpp"
#include "duplicates/duplicate_finder.hpp"
#include "platform/allocator_tuning.hpp"

namespace {

namespace fs = std::filesystem;
using namespace larkspan;
using bench::Clock;
using bench::ms_since;
using records::Item;
using records::ItemKind;
constexpr int kPairs = 7;

std::vector<Item> discover(const fs::path& dir) {
  const std::map<std::string, ItemKind> folders = {{"resourcepacks", ItemKind::ResourcePack},
                                                   {"shaderpacks", ItemKind::ShaderPack},
                                                   {"mods", ItemKind::Mod},
                                                   {"datapacks", ItemKind::DataPack}};
  std::vector<Item> items;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec || !it->is_directory(ec) || it->is_symlink(ec)) continue;
    auto kind = folders.find(it->path().filename().string());
    if (kind == folders.end()) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(it->path(), ec)) {
      Item item;
      item.kind = kind->second;
      item.path = entry.path();
      items.push_back(std::move(item));
    }
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.path < b.path; });
  return items;
}

// One candidate per record: the kind's number, a tab, the path, a NUL.
bool write_list(const fs::path& file, const std::vector<Item>& items) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (const Item& item : items) out << static_cast<int>(item.kind) << '\t' << item.path.native() << '\0';
  return static_cast<bool>(out);
}

std::vector<Item> read_list(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<Item> items;
  std::string record;
  while (std::getline(in, record, '\0')) {
    const size_t tab = record.find('\t');
    if (tab == std::string::npos) continue;
    Item item;
    item.kind = static_cast<ItemKind>(std::stoi(record.substr(0, tab)));
    item.path = record.substr(tab + 1);
    item.id = "bench:" + item.path.native();
    item.name = item.path.filename().string();
    items.push_back(std::move(item));
  }
  return items;
}

int single_run(const fs::path& list) {
  const std::vector<Item> items = read_list(list);
  std::atomic<bool> cancel{false};
  size_t progress_events = 0;
  duplicates::DuplicateEventSender sender = [&](duplicates::DuplicateEvent) {
    ++progress_events;
    return true;
  };
  const Clock::time_point start = Clock::now();
  const duplicates::DuplicateScan scan = duplicates::find_duplicates(items, cancel, sender);
  const double ms = ms_since(start);
  size_t members = 0;
  for (const auto& group : scan.groups) members += group.members.size();
  std::printf(
      "candidates=%zu groups=%zu members=%zu files=%llu hashed_bytes=%llu notes=%zu progress_events=%zu "
      "finder_ms=%.1f\n",
      items.size(), scan.groups.size(), members, static_cast<unsigned long long>(scan.files_hashed),
      static_cast<unsigned long long>(scan.bytes_hashed), scan.notes.size(), progress_events, ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The allocator is set up as the program sets it up at start.
  (void)platform::tune_allocator();
  if (argc == 3 && std::string(argv[1]) == "--single-run") return single_run(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: duplicates_bench DIR\n");
    return 2;
  }
  const std::vector<Item> items = discover(argv[1]);

  // The files the finder reads: those whose size occurs at least twice among the candidates.
  std::map<uintmax_t, std::vector<std::string>> by_size;
  for (const Item& item : items) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(item.path, ec))) continue;
    by_size[fs::file_size(item.path, ec)].push_back(item.path.string());
  }
  std::vector<std::string> hashed;
  uintmax_t hashed_bytes = 0;
  for (auto& [size, files] : by_size) {
    if (files.size() < 2) continue;
    hashed.insert(hashed.end(), files.begin(), files.end());
    hashed_bytes += size * files.size();
  }

  // b3sum given no file would hash its standard input: there would be nothing to compare with.
  if (hashed.empty()) {
    std::fprintf(stderr, "no two candidates of the same size below %s: nothing to hash\n", argv[1]);
    return 1;
  }

  const fs::path list = fs::temp_directory_path() / ("larkspan-bench-candidates-" + std::to_string(::getpid()));
  if (!write_list(list, items)) {
    std::fprintf(stderr, "cannot write %s\n", list.c_str());
    return 1;
  }
  std::vector<std::string> b3sum = {"b3sum", "--num-threads", "1", "--no-mmap"};
  b3sum.insert(b3sum.end(), hashed.begin(), hashed.end());
  const std::vector<std::string> ours = {bench::self_executable(), "--single-run", list.string()};
  std::fflush(stdout);  // a first run of ours, with its output shown, prints the scan's figures
  std::optional<bench::ProcessPairs> runs;
  if (bench::run_process(ours, true)) runs = bench::run_pairs(b3sum, ours, kPairs);
  std::error_code ignored;
  fs::remove(list, ignored);
  if (!runs) {
    std::fprintf(stderr, "b3sum or a single run of the finder failed\n");
    return 1;
  }
  std::printf("b3sum_files=%zu b3sum_bytes=%llu mean_file_kib=%.0f\n", hashed.size(),
              static_cast<unsigned long long>(hashed_bytes),
              hashed.empty() ? 0.0 : static_cast<double>(hashed_bytes) / static_cast<double>(hashed.size()) / 1024);
  bench::print_pairs(*runs, "b3sum");
  return 0;
}
