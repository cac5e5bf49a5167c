#include "index/read_helpers.hpp"

#include <sqlite3.h>

#include <optional>
#include <system_error>

#include "index/index.hpp"
#include "index/like_match.hpp"
#include "platform/helper_threads.hpp"

namespace larkspan::index {

namespace {

// A helper reads each page once, in the table's order: a small cache is enough, and a helper's pages
// are not kept resident beside those of the index's own connection.
constexpr const char* kHelperCacheBatch = "PRAGMA mmap_size=0; PRAGMA cache_size=-2048;";

std::optional<sql::Connection> open_helper_connection(const std::string& path) {
  auto connection = sql::Connection::open_read_only(path);
  if (!connection) return std::nullopt;
  if (!connection->wait_in_turns(nullptr, std::chrono::milliseconds(kBusyTimeoutMs))) return std::nullopt;
  if (!install_like(*connection)) return std::nullopt;
  if (!connection->exec(kHelperCacheBatch)) return std::nullopt;
  return std::move(*connection);
}

}  // namespace

ReadHelpers& Index::read_helpers() {
  if (!read_helpers_) {
    const char* file = sqlite3_db_filename(connection_.handle(), "main");
    // The caller waits for the helpers while they read: one more than a long job's helpers.
    read_helpers_ = std::make_shared<ReadHelpers>(file == nullptr ? "" : file, platform::helper_threads() + 1);
  }
  return *read_helpers_;
}

ReadHelpers::ReadHelpers(std::string absolute_path, unsigned count) : path_(std::move(absolute_path)), wanted_(count) {}

ReadHelpers::~ReadHelpers() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ReadHelpers::start_threads() {
  try {
    while (threads_.size() < wanted_) threads_.emplace_back([this, from = round_] { serve(from); });
  } catch (const std::system_error&) {
    // No more threads: the ones started do the work.
  }
  wanted_ = static_cast<unsigned>(threads_.size());
}

void ReadHelpers::run(const Work& work, const std::function<void()>& beside) {
  if (threads_.size() < wanted_) start_threads();
  const std::size_t helpers = threads_.size();
  {
    std::lock_guard lock(mutex_);
    work_ = &work;
    busy_ = helpers;
    ++round_;
  }
  wake_.notify_all();
  if (beside) beside();
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
  work_ = nullptr;
}

void ReadHelpers::serve(std::size_t seen) {
  std::optional<sql::Connection> connection;
  bool opened = false;
  for (;;) {
    const Work* work = nullptr;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
      work = work_;
    }
    // Opened here, on the thread that alone uses it; a connection that could not be opened is tried
    // again on the next run.
    if (!opened) {
      connection = open_helper_connection(path_);
      opened = connection.has_value();
    }
    (*work)(connection ? &*connection : nullptr);
    {
      std::lock_guard lock(mutex_);
      --busy_;
    }
    done_.notify_one();
  }
}

}  // namespace larkspan::index
