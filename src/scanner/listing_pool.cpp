#include "scanner/listing_pool.hpp"

#include <algorithm>
#include <new>

#include "scanner/size_measure.hpp"

namespace larkspan::scanner {

namespace {

// Entries read ahead and not yet dropped by the walk; the threads wait beyond this (about 10 MB).
constexpr std::size_t kMostUnreleasedEntries = std::size_t{1} << 18;

}  // namespace

ListingTask::ListingTask(std::shared_ptr<const platform::DirHandle> opened, uint64_t device, TopFolders top)
    : opened_(std::move(opened)), device_(device), top_(top) {}

ListingTask::ListingTask(std::shared_ptr<const platform::DirHandle> parent, std::string name, std::size_t depth,
                         uint64_t device)
    : parent_(std::move(parent)), name_(std::move(name)), depth_(depth), device_(device) {}

ListingTask::~ListingTask() {
  if (counted_by_ != nullptr) counted_by_->uncount(counted_entries_);
}

void ListingTask::open_directory() noexcept {
  if (opened_ || open_error || !parent_) return;
  try {
    Result<platform::DirHandle> child = parent_->open_dir(name_);
    parent_.reset();
    if (!child) {
      open_error = child.error();
      return;
    }
    opened_ = std::make_shared<const platform::DirHandle>(std::move(*child));
  } catch (const std::bad_alloc&) {
    open_error = Error("out of memory while opening a directory");
  }
}

void ListingTask::run(ListingPool& pool) noexcept {
  open_directory();
  if (open_error || !opened_) return;
  try {
    const std::shared_ptr<const platform::DirHandle> handle = std::move(opened_);
    pool.listed_.fetch_add(1);
    Result<std::vector<platform::DirEntry>> listing = handle->list(pool.stat_pool_);
    if (!listing) {
      list_error = listing.error();
      return;
    }
    std::size_t name_bytes = 0;
    for (const platform::DirEntry& entry : *listing) name_bytes += entry.name.size();
    entries.reserve(listing->size());
    names.reserve(name_bytes);
    for (const platform::DirEntry& listed : *listing) {
      WalkEntry entry;
      entry.size = listed.stat.size;
      entry.mtime_ms = listed.stat.mtime_ms.value_or(WalkEntry::kNoTime);
      entry.name_offset = static_cast<uint32_t>(names.size());
      entry.name_length = static_cast<uint16_t>(listed.name.size());
      names += listed.name;
      switch (listed.stat.type) {
        case platform::EntryType::Symlink: entry.kind = WalkEntry::Kind::Link; break;
        case platform::EntryType::Directory:
          entry.kind = listed.stat.dev == device_ ? WalkEntry::Kind::Directory : WalkEntry::Kind::OtherDevice;
          break;
        case platform::EntryType::File: entry.kind = WalkEntry::Kind::File; break;
        case platform::EntryType::Other: entry.kind = WalkEntry::Kind::Other; break;
      }
      if (entry.kind == WalkEntry::Kind::Directory) {
        children.push_back(depth_ + 1 < kMaxOpenDirectories
                               ? std::make_shared<ListingTask>(handle, listed.name, depth_ + 1, device_)
                               : nullptr);
        if (children.back() && depth_ == 0) {
          children.back()->read_by_walk_ = top_ == TopFolders::None ||
                                           (top_ == TopFolders::AllButVersions && listed.name == "versions");
        }
      }
      entries.push_back(entry);
    }
  } catch (const std::bad_alloc&) {
    // Counted like a directory that could not be opened: the size becomes a lower bound.
    entries.clear();
    names.clear();
    children.clear();
    open_error = Error("out of memory while listing a directory");
  }
}

ListingPool::ListingPool(unsigned helpers, platform::StatPool* stat_pool) : stat_pool_(stat_pool) {
  // Fewer threads than asked when the system gives no more: the walk reads what they do not.
  threads_.start(helpers);
}

ListingPool::~ListingPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  below_limit_.notify_all();
  threads_.stop();
  // Unlocked: a dropped task's destructor takes the lock.
  queue_.clear();
  read_ahead_.clear();
}

void ListingPool::post_reads(std::size_t count) {
  // One read per queued listing: a read finds the newest one still wanted, or nothing when the walk
  // has taken them. Without threads the walk reads every listing itself.
  if (threads_.threads() == 0) return;
  for (std::size_t i = 0; i < count; ++i) {
    (void)threads_.post([this](unsigned) {
      read_next();
      return Status{};
    });
  }
}

void ListingPool::read_next() {
  for (;;) {
    std::shared_ptr<ListingTask> task;
    std::vector<std::shared_ptr<ListingTask>> dropped;
    {
      std::unique_lock lock(mutex_);
      while (!stopping_) {
        // Tasks the walk read itself, and tasks below a directory it no longer holds, are not read.
        while (!queue_.empty() &&
               (queue_.back()->state_ != ListingTask::State::Queued || queue_.back().use_count() == 1)) {
          dropped.push_back(std::move(queue_.back()));
          queue_.pop_back();
        }
        if (!dropped.empty() || queue_.empty()) break;  // dropped outside the lock: their destructors take it
        if (unreleased_entries_ < kMostUnreleasedEntries) {
          task = std::move(queue_.back());
          queue_.pop_back();
          task->state_ = ListingTask::State::Running;
          break;
        }
        below_limit_.wait(lock);
      }
      if (!task && dropped.empty()) return;
    }
    dropped.clear();
    if (task) {
      task->run(*this);
      finish(*task);
      return;
    }
  }
}

void ListingPool::finish(ListingTask& task) {
  std::size_t queued = 0;
  bool at_limit = false;
  {
    std::lock_guard lock(mutex_);
    task.state_ = ListingTask::State::Done;
    task.counted_by_ = this;
    task.counted_entries_ = task.entries.size();
    unreleased_entries_ += task.entries.size();
    // Last pushed is taken first: the first subdirectory, which the walk enters next.
    for (auto child = task.children.rbegin(); child != task.children.rend(); ++child) {
      if (*child && !(*child)->read_by_walk_) {
        queue_.push_back(*child);
        ++queued;
      }
    }
    at_limit = unreleased_entries_ >= kMostUnreleasedEntries;
  }
  done_.notify_all();
  post_reads(queued);
  // Reads held back by the limit still drop what the walk no longer wants, so its handles close.
  if (queued > 0 && at_limit) below_limit_.notify_all();
}

void ListingPool::uncount(std::size_t entries) {
  bool was_at_limit = false;
  {
    std::lock_guard lock(mutex_);
    was_at_limit = unreleased_entries_ >= kMostUnreleasedEntries;
    unreleased_entries_ -= entries;
  }
  // Below the limit no read waits, and a smaller count changes nothing.
  if (was_at_limit) below_limit_.notify_all();
}

std::shared_ptr<ListingTask> ListingPool::read_ahead(platform::DirHandle directory, const platform::FileStat& stat,
                                                     TopFolders top) {
  auto opened = std::make_shared<const platform::DirHandle>(std::move(directory));
  auto task = std::make_shared<ListingTask>(opened, stat.dev, top);
  {
    std::lock_guard lock(mutex_);
    for (const ReadAhead& started : read_ahead_) {
      if (started.device == stat.dev && started.inode == stat.ino) return nullptr;
    }
    read_ahead_.push_back(ReadAhead{stat.dev, stat.ino, std::move(opened), task});
    queue_.push_back(task);
  }
  post_reads(1);
  return task;
}

std::shared_ptr<ListingTask> ListingPool::take_read_ahead(const platform::FileStat& stat) {
  std::lock_guard lock(mutex_);
  for (auto it = read_ahead_.begin(); it != read_ahead_.end(); ++it) {
    if (it->device == stat.dev && it->inode == stat.ino) {
      std::shared_ptr<ListingTask> task = std::move(it->task);
      read_ahead_.erase(it);
      return task;
    }
  }
  return nullptr;
}

const ListingTask& ListingPool::open(const std::shared_ptr<ListingTask>& task) {
  std::unique_lock lock(mutex_);
  if (task->state_ == ListingTask::State::Queued) {
    // Marked running meanwhile, so that no thread lists it with the handle half made; a thread that
    // meets it so leaves it to the walk.
    task->state_ = ListingTask::State::Running;
    lock.unlock();
    task->open_directory();
    lock.lock();
    task->state_ = ListingTask::State::Queued;
    return *task;
  }
  done_.wait(lock, [&task] { return task->state_ == ListingTask::State::Done; });
  return *task;
}

ListingTask& ListingPool::take(const std::shared_ptr<ListingTask>& task) {
  std::unique_lock lock(mutex_);
  if (task->state_ == ListingTask::State::Queued) {
    task->state_ = ListingTask::State::Running;
    lock.unlock();
    task->run(*this);
    finish(*task);
    return *task;
  }
  done_.wait(lock, [&task] { return task->state_ == ListingTask::State::Done; });
  return *task;
}

}  // namespace larkspan::scanner
