#pragma once
// Size measurement of the refresh: a file item gets its length, a folder item the sum of the
// logical sizes below it. The walk never follows links, never crosses onto another file system, and
// marks a size as a lower bound when anything below could not be read. Every walked subdirectory's
// total goes into a per-run cache, so worlds and packs inside an instance measured earlier are not
// walked again.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "content/guarded_folders.hpp"
#include "records/item.hpp"
#include "scanner/listing_pool.hpp"
#include "scanner/refresh_summary.hpp"
#include "scanner/refresh_writer.hpp"

namespace larkspan::scanner {

// Directories open at once in one walk, the item's own included.
inline constexpr std::size_t kMaxOpenDirectories = 1024;
// A progress message is offered every this many files of a walk.
inline constexpr uint64_t kFilesPerProgress = 1024;

inline constexpr std::string_view kLowerBoundNote = "；大小为下限：部分文件不可访问或跳过链接";

struct SizeTotal {
  uint64_t bytes = 0;
  bool complete = true;
};

// Directory totals of one run, keyed by the path's components (see component_key), and the sizes of
// the files an instance's walk found in the folders directly in it (mods, pack archives): a file item
// measured later in the run takes the size the walk counted, so that the two stored figures agree.
class SizeCache {
 public:
  std::optional<SizeTotal> find(const std::filesystem::path& path) const;
  void put(const std::filesystem::path& path, SizeTotal total);
  std::size_t size() const { return totals_.size(); }

 private:
  std::unordered_map<std::string, SizeTotal> totals_;
};

struct SizeFrame {
  std::optional<std::size_t> parent;
  std::filesystem::path path;
  uint64_t bytes = 0;
  bool complete = true;
  bool record = false;
};

// ---- walk events ----
struct EnterDirectory {
  std::optional<std::size_t> parent;
  std::filesystem::path path;
  std::size_t index = 0;
};
struct FileFound {
  std::size_t parent = 0;
  std::string_view name;  // the entry's name in the parent frame's directory
  uint64_t size = 0;
};
struct LeaveDirectory {
  std::size_t index = 0;
};
struct Incomplete {
  std::size_t index = 0;
};
using WalkEvent = std::variant<EnterDirectory, FileFound, LeaveDirectory, Incomplete>;

// What measure_size_step sees besides the event.
struct SizeStepState {
  records::ItemKind kind = records::ItemKind::World;
  bool path_is_root = false;
  SizeCache& cache;
  std::vector<SizeFrame> frames;
  uint64_t files_seen = 0;
  // Progress context (absent writer: no progress messages).
  ScanWriter* writer = nullptr;
  uint64_t completed = 0;
  uint64_t total = 0;
  std::string progress_text;
  // Reads listings ahead of the walk on other threads; absent: the walk reads every listing itself.
  ListingPool* listing_pool = nullptr;
  // The run's guarded folders, through which the item's path is checked; absent: the path is guarded itself.
  content::GuardedFolders* folders = nullptr;
};

// The folders directly in an item's own directory that its walk goes into (see measure_size_step).
TopFolders top_folders_walked(records::ItemKind kind, bool path_is_root);

// Applies one walk event; the answer matters only for EnterDirectory (true: descend).
bool measure_size_step(SizeStepState& state, const WalkEvent& event);

// Walks the directory through measure_size_step; the result is frame 0's total. Fails when the path
// is refused by the link guard, cannot be opened as a directory, or the cancel flag is seen set
// ("扫描已取消").
Result<SizeTotal> walk_directory_size(const std::filesystem::path& path, SizeStepState& state,
                                      const std::atomic<bool>& cancel);

// The sizes the size phase measured for the items asked for, by id.
class MeasuredSizes {
 public:
  void want(const std::string& id) { sizes_.try_emplace(id); }
  // Kept only for an item asked for; nothing: its measurement failed or it was dropped.
  void record(const std::string& id, const std::optional<SizeTotal>& size);
  std::optional<SizeTotal> find(const std::string& id) const;
  bool empty() const { return sizes_.empty(); }

 private:
  std::unordered_map<std::string, std::optional<SizeTotal>> sizes_;
};

// Measures the item, hands it to the writer as ScanUpsert and counts it as completed; returns the
// size stored, or nothing when the measurement failed. When the cancel flag is seen set the item is
// dropped uncounted and `summary.cancelled` is set. Never fails: problems end up in the item. An item
// this run has already walked through takes its total from the cache. `opened_file`, when given, is
// the metadata of the item's file as the run opened it (through the link guard) to read it: the
// item's length is taken from it instead of looking at the file again.
std::optional<SizeTotal> measure_size(records::Item item, uint64_t total, SizeCache& cache,
                                      const std::atomic<bool>& cancel, RefreshSummary& summary, ScanWriter& writer,
                                      ListingPool* listing_pool = nullptr, content::GuardedFolders* folders = nullptr,
                                      const platform::FileStat* opened_file = nullptr);

}  // namespace larkspan::scanner
