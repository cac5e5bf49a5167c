#pragma once
// Opens and lists the directories of a size walk ahead of it, on a few threads, from when the walk
// starts or, for a folder named in advance, from before it starts. The walk still takes the listings
// one by one in its own order, so what it reports is the same; it only finds most of them ready. A
// listing the walk needs before any thread has started it is read by the walk itself.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_handle.hpp"
#include "platform/stat_pool.hpp"
#include "platform/task_pool.hpp"
#include "records/error.hpp"

namespace larkspan::scanner {

class ListingPool;

// One entry of a listing as the walk reads it: what it is, its size and time, and where its name lies
// in the listing's names. A walk holds the listings of many directories at once; kept this small,
// they cost a fraction of the memory of the full metadata.
struct WalkEntry {
  enum class Kind : uint8_t {
    File,         // a regular file
    Other,        // a FIFO, socket or device
    Directory,    // a directory on the walked file system
    OtherDevice,  // a directory on another file system, mounted here
    Link,
  };
  static constexpr int64_t kNoTime = INT64_MIN;
  uint64_t size = 0;
  int64_t mtime_ms = kNoTime;  // kNoTime: a time before 1970
  uint32_t name_offset = 0;
  uint16_t name_length = 0;
  Kind kind = Kind::File;
};

// The folders directly in the walked directory that its walk goes into: a version's walk goes into
// none, a game directory that is its own root leaves out its "versions". Those it leaves out are not
// read ahead (the walk still opens them, to see that they can be).
enum class TopFolders : uint8_t { All, None, AllButVersions };

// One directory of the walk: its opening and its listing, done by a pool thread or by the walk.
class ListingTask {
 public:
  // The walked directory itself, already open.
  ListingTask(std::shared_ptr<const platform::DirHandle> opened, uint64_t device, TopFolders top = TopFolders::All);
  // A subdirectory `name` of `parent`, `depth` directories below the walked one.
  ListingTask(std::shared_ptr<const platform::DirHandle> parent, std::string name, std::size_t depth, uint64_t device);
  ~ListingTask();
  ListingTask(const ListingTask&) = delete;
  ListingTask& operator=(const ListingTask&) = delete;

  // Set when the directory could not be opened (the walk marks its parent incomplete).
  std::optional<Error> open_error;
  // Set when it was opened but could not be listed (the walk marks it incomplete).
  std::optional<Error> list_error;
  std::vector<WalkEntry> entries;
  // The names of the entries, one after the other.
  std::string names;
  // Per entry of the kind Directory, in their order: its task, or null beyond the depth limit.
  std::vector<std::shared_ptr<ListingTask>> children;

  std::string_view name(const WalkEntry& entry) const { return {names.data() + entry.name_offset, entry.name_length}; }

 private:
  friend class ListingPool;
  enum class State { Queued, Running, Done };

  void open_directory() noexcept;
  void run(ListingPool& pool) noexcept;

  std::shared_ptr<const platform::DirHandle> parent_;  // released once the directory is open
  std::shared_ptr<const platform::DirHandle> opened_;  // the directory's handle until it is listed
  std::string name_;
  std::size_t depth_ = 0;
  uint64_t device_ = 0;
  TopFolders top_ = TopFolders::All;  // for the walked directory (depth 0)
  bool read_by_walk_ = false;         // never read ahead: only a walk that goes into it lists it
  State state_ = State::Queued;       // guarded by the pool's mutex
  ListingPool* counted_by_ = nullptr;
  std::size_t counted_entries_ = 0;
};

class ListingPool {
 public:
  // `helpers` threads (none: the walk reads every listing itself). `stat_pool` may be null.
  ListingPool(unsigned helpers, platform::StatPool* stat_pool);
  ~ListingPool();
  ListingPool(const ListingPool&) = delete;
  ListingPool& operator=(const ListingPool&) = delete;

  // The task's results, waiting for the thread that reads it or reading it here when none has begun.
  // A task's entries count against the read-ahead limit until the task is dropped.
  ListingTask& take(const std::shared_ptr<ListingTask>& task);
  // The directory opened (its open_error tells whether it could be), listed only when a thread has
  // listed it already: the walk looks whether it goes into a directory before it lists it.
  const ListingTask& open(const std::shared_ptr<ListingTask>& task);

  // Starts reading the tree below an open directory before any walk asks for it: its listing first,
  // then those below it as the threads get to them. A later walk of the same directory takes the
  // task with take_read_ahead instead of listing it again. A directory already being read is left.
  // Returns the task started, or null when the directory was being read already.
  std::shared_ptr<ListingTask> read_ahead(platform::DirHandle directory, const platform::FileStat& stat,
                                          TopFolders top = TopFolders::All);
  // The task read_ahead started for the directory with this device and inode number, given up by
  // the pool; null when there is none.
  std::shared_ptr<ListingTask> take_read_ahead(const platform::FileStat& stat);

  // How many directories have been listed so far, by the threads or for a walk.
  std::size_t directories_listed() const { return listed_.load(); }

 private:
  friend class ListingTask;
  void finish(ListingTask& task);
  void uncount(std::size_t entries);
  // Gives the threads one read for each of the last `count` listings queued.
  void post_reads(std::size_t count);
  // One task of the threads: reads the newest queued listing that is still wanted.
  void read_next();

  platform::StatPool* stat_pool_;
  std::mutex mutex_;
  std::condition_variable below_limit_;  // reads wait on it while the read-ahead limit is reached
  std::condition_variable done_;
  std::vector<std::shared_ptr<ListingTask>> queue_;  // guarded by mutex_; taken from the back
  struct ReadAhead {
    uint64_t device = 0;
    uint64_t inode = 0;
    // Held open while the task waits for its walk: the inode number cannot pass to another directory.
    std::shared_ptr<const platform::DirHandle> directory;
    std::shared_ptr<ListingTask> task;
  };
  std::vector<ReadAhead> read_ahead_;   // guarded by mutex_
  std::size_t unreleased_entries_ = 0;  // guarded by mutex_
  std::atomic<std::size_t> listed_{0};
  bool stopping_ = false;  // guarded by mutex_
  platform::TaskPool threads_;
};

}  // namespace larkspan::scanner
