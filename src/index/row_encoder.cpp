#include "index/row_encoder.hpp"

#include <new>

#include "index/item_store.hpp"
#include "paths/paths.hpp"

namespace larkspan::index {

namespace {

constexpr std::size_t kBatchRows = 128;
// How many batches helpers may encode beyond the one being written: enough to keep them busy,
// few enough that the encoded rows of a large store never pile up.
constexpr std::size_t kBatchesAhead = 8;

}  // namespace

EncodedRow encode_row(const records::Item& item) {
  EncodedRow row;
  row.json = records::write_item(item);
  row.search = item_search_text(item);
  if (item.game_dir) row.game_dir = paths::display_text(*item.game_dir);
  return row;
}

RowEncoder::RowEncoder(const std::vector<records::Item>& items, const std::vector<std::size_t>& order, unsigned helpers)
    : items_(items),
      order_(order),
      rows_(order.size()),
      batch_count_((order.size() + kBatchRows - 1) / kBatchRows),
      done_(batch_count_, 0) {
  if (batch_count_ < 2) return;  // one batch is encoded faster than a thread starts
  // No more threads than the system gives: the writer encodes what the running helpers do not.
  if (helpers_.start(helpers) == 0) return;
  for (std::size_t i = 0; i < batch_count_; ++i) {
    (void)helpers_.post([this](unsigned) {
      encode_next();
      return Status{};
    });
  }
}

RowEncoder::~RowEncoder() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  helpers_.stop();
}

void RowEncoder::encode_next() {
  std::size_t batch = 0;
  {
    std::unique_lock lock(mutex_);
    work_.wait(lock, [this] {
      return stopping_ || next_batch_ >= batch_count_ || next_batch_ <= writer_batch_ + kBatchesAhead;
    });
    if (stopping_ || next_batch_ >= batch_count_) return;
    batch = next_batch_++;
  }
  encode_batch(batch);
  {
    std::lock_guard lock(mutex_);
    done_[batch] = 1;
  }
  finished_.notify_all();
}

void RowEncoder::encode_batch(std::size_t batch) noexcept {
  const std::size_t end = std::min(rows_.size(), (batch + 1) * kBatchRows);
  for (std::size_t position = batch * kBatchRows; position < end; ++position) {
    try {
      rows_[position] = encode_row(items_[order_[position]]);
    } catch (const std::bad_alloc&) {
      rows_[position].json = Error("out of memory while writing the index");
    } catch (const std::exception& e) {
      rows_[position].json = Error(std::string("writing the index failed: ") + e.what());
    }
  }
}

void RowEncoder::release_batch(std::size_t batch) {
  const std::size_t end = std::min(rows_.size(), (batch + 1) * kBatchRows);
  for (std::size_t position = batch * kBatchRows; position < end; ++position) {
    // Moved out, not assigned over: assigning a short string keeps the old buffer.
    const EncodedRow released = std::move(rows_[position]);
  }
}

EncodedRow& RowEncoder::row(std::size_t position) {
  const std::size_t batch = position / kBatchRows;
  if (batch != current_batch_) {
    if (current_batch_ < batch_count_) release_batch(current_batch_);
    current_batch_ = batch;
    bool encode_here = false;
    {
      std::unique_lock lock(mutex_);
      writer_batch_ = batch;
      if (next_batch_ <= batch) {
        // Not taken by a helper yet (or there are none): the writer does it rather than wait.
        next_batch_ = batch + 1;
        encode_here = true;
      }
    }
    work_.notify_all();
    if (encode_here) {
      encode_batch(batch);
    } else {
      std::unique_lock lock(mutex_);
      finished_.wait(lock, [this, batch] { return done_[batch] != 0; });
    }
  }
  return rows_[position];
}

}  // namespace larkspan::index
