#pragma once
// Encodes item rows (stored JSON, search text) on helper threads a little ahead of the writer, which
// takes them back in order on its own thread.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/task_pool.hpp"
#include "records/error.hpp"
#include "records/item.hpp"

namespace larkspan::index {

struct EncodedRow {
  Result<std::string> json = std::string();
  std::string search;
  std::optional<std::string> game_dir;
};

// The values of an item's row that take real work to build.
EncodedRow encode_row(const records::Item& item);

class RowEncoder {
 public:
  // Encodes items[order[0]], items[order[1]], ...; both must outlive the encoder.
  RowEncoder(const std::vector<records::Item>& items, const std::vector<std::size_t>& order, unsigned helpers);
  ~RowEncoder();
  RowEncoder(const RowEncoder&) = delete;
  RowEncoder& operator=(const RowEncoder&) = delete;

  // The row for order[position], waiting for a helper or encoding it here. Positions are taken in
  // increasing order; the rows of earlier batches are released as a later batch is taken.
  EncodedRow& row(std::size_t position);

 private:
  // One task of the helpers: encodes the next batch once it is close enough to the writer's.
  void encode_next();
  void encode_batch(std::size_t batch) noexcept;
  void release_batch(std::size_t batch);

  const std::vector<records::Item>& items_;
  const std::vector<std::size_t>& order_;
  std::vector<EncodedRow> rows_;
  std::size_t batch_count_;
  std::size_t current_batch_ = static_cast<std::size_t>(-1);  // the writer's batch, its thread only

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable finished_;
  std::size_t next_batch_ = 0;    // guarded by mutex_
  std::size_t writer_batch_ = 0;  // guarded by mutex_; helpers stay a few batches ahead of it
  std::vector<char> done_;        // guarded by mutex_
  bool stopping_ = false;         // guarded by mutex_
  platform::TaskPool helpers_;    // last: stopped before the rows go
};

}  // namespace larkspan::index
