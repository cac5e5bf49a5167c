#include "index/list_decoder.hpp"

#include <algorithm>
#include <iterator>
#include <new>
#include <system_error>

#include "index/item_query.hpp"

namespace larkspan::index {

namespace {

// Small enough that helpers start early and the texts stay in cache, large enough that the lock is rare.
constexpr std::size_t kBatchRows = 256;
// Batches handed over and not yet taken, per helper, beyond which the reader decodes one itself.
constexpr std::size_t kWaitingPerHelper = 2;
// Texts of decoded batches kept for reuse: enough for the batches in flight.
constexpr std::size_t kSpareTexts = 8;

}  // namespace

ListDecoder::ListDecoder(unsigned helpers, Form form, std::optional<ItemSort> order)
    : helper_count_(helpers), form_(form), order_(order) {
  // Room for every spare text up front: giving one back never allocates.
  spare_texts_.reserve(kSpareTexts);
}

ListDecoder::~ListDecoder() { stop_helpers(); }

void ListDecoder::add_row(std::string_view json, bool favorite, std::string_view tags_json,
                          std::optional<int64_t> last_opened_ms) {
  if (!current_) {
    current_ = std::make_unique<Batch>();
    current_->rows.reserve(kBatchRows);
    current_->text = batch_text();
  }
  Batch& batch = *current_;
  Row& row = batch.rows.emplace_back();
  row.json_offset = batch.text.size();
  row.json_size = json.size();
  batch.text.append(json);
  row.tags_offset = batch.text.size();
  row.tags_size = tags_json.size();
  batch.text.append(tags_json);
  row.favorite = favorite;
  row.last_opened_ms = last_opened_ms;
  if (batch.rows.size() == kBatchRows) hand_over_current();
}

std::string ListDecoder::batch_text() {
  {
    std::lock_guard lock(mutex_);
    if (!spare_texts_.empty()) {
      std::string text = std::move(spare_texts_.back());
      spare_texts_.pop_back();
      return text;
    }
  }
  std::string text;
  text.reserve(last_text_size_ + last_text_size_ / 4);
  return text;
}

void ListDecoder::hand_over_current() {
  last_text_size_ = current_->text.size();
  if (helper_count_ > 0 && helpers_.empty()) {
    try {
      for (unsigned i = 0; i < helper_count_; ++i) {
        helpers_.emplace_back([this] {
          Batch* batch = nullptr;
          while (take(batch)) decode(*batch);
        });
      }
    } catch (const std::system_error&) {
      // No more threads: the ones running and the caller's own thread do the work.
    }
    if (helpers_.empty()) helper_count_ = 0;
  }
  {
    std::lock_guard lock(mutex_);
    queue_current_locked();
  }
  ready_.notify_one();
  // SQLite hands out the rows much faster than they can be decoded: once the helpers fall behind, the
  // reader decodes too, so only a few batches of undecoded text are ever held.
  Batch* own = nullptr;
  if (take_if_behind(own)) decode(*own);
}

void ListDecoder::queue_current_locked() {
  current_->number = static_cast<uint32_t>(batches_.size());
  batches_.push_back(std::move(current_));
}

bool ListDecoder::take_if_behind(Batch*& batch) {
  std::lock_guard lock(mutex_);
  if (batches_.size() - next_to_decode_ <= kWaitingPerHelper * std::max(helper_count_, 1U)) return false;
  batch = batches_[next_to_decode_++].get();
  return true;
}

bool ListDecoder::take(Batch*& batch) {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [this] { return next_to_decode_ < batches_.size() || closing_; });
  if (next_to_decode_ >= batches_.size()) return false;
  batch = batches_[next_to_decode_++].get();
  return true;
}

void ListDecoder::help_until_empty() {
  Batch* batch = nullptr;
  while (take(batch)) decode(*batch);
}

void ListDecoder::decode(Batch& batch) noexcept {
  try {
    const std::string_view text(batch.text);
    // A damaged row is dropped, so the rest of the list stays usable (get_item still reports it).
    if (form_ == Form::Listed) {
      // Listed, the rows' texts take about the room of their JSON: one block, seldom moved as it fills.
      batch.listed.reserve(batch.rows.size());
      batch.listed.reserve_text(text.size());
      records::TextSpill spill;
      for (const Row& row : batch.rows) {
        (void)add_item_row(text.substr(row.json_offset, row.json_size), row.favorite,
                           text.substr(row.tags_offset, row.tags_size), row.last_opened_ms, batch.listed, spill);
      }
      batch.listed.shrink_to_fit();
      if (order_) batch.keys = part_keys(batch.listed, batch.number, *order_);
    } else {
      batch.items.reserve(batch.rows.size());
      for (const Row& row : batch.rows) {
        records::Item& item = batch.items.emplace_back();
        if (!decode_item_row(text.substr(row.json_offset, row.json_size), row.favorite,
                             text.substr(row.tags_offset, row.tags_size), row.last_opened_ms, item)) {
          batch.items.pop_back();
        }
      }
    }
  } catch (const std::bad_alloc&) {
    batch.failure = Error("out of memory while reading the list");
  } catch (const std::exception& e) {
    batch.failure = Error(std::string("reading the list failed: ") + e.what());
  }
  std::vector<Row>().swap(batch.rows);
  batch.text.clear();
  std::lock_guard lock(mutex_);
  if (spare_texts_.size() < kSpareTexts) {
    spare_texts_.push_back(std::move(batch.text));
  } else {
    std::string().swap(batch.text);
  }
}

void ListDecoder::stop_helpers() {
  {
    // Rows nobody has taken yet are abandoned: finish() has already decoded every one it needs.
    std::lock_guard lock(mutex_);
    next_to_decode_ = batches_.size();
    closing_ = true;
  }
  ready_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
  helpers_.clear();
  std::lock_guard lock(mutex_);
  spare_texts_.clear();
}

std::optional<Error> ListDecoder::decode_rest() {
  if (current_ && !current_->rows.empty()) {
    std::lock_guard lock(mutex_);
    queue_current_locked();
  }
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  ready_.notify_all();
  help_until_empty();
  stop_helpers();
  for (const auto& batch : batches_) {
    if (batch->failure) return batch->failure;
  }
  return std::nullopt;
}

Result<std::vector<records::Item>> ListDecoder::finish() {
  if (std::optional<Error> failure = decode_rest()) return *failure;
  std::size_t total = 0;
  for (const auto& batch : batches_) total += batch->items.size();
  std::vector<records::Item> items;
  items.reserve(total);
  for (auto& batch : batches_) {
    items.insert(items.end(), std::make_move_iterator(batch->items.begin()), std::make_move_iterator(batch->items.end()));
    batch.reset();
  }
  batches_.clear();
  return items;
}

Result<records::ListedItems> ListDecoder::finish_listed() {
  if (std::optional<Error> failure = decode_rest()) return *failure;
  if (order_) {
    std::vector<records::ListedItems::Builder> parts;
    std::vector<PartKeys> keys;
    parts.reserve(batches_.size());
    keys.reserve(batches_.size());
    for (auto& batch : batches_) {
      parts.push_back(std::move(batch->listed));
      keys.push_back(std::move(batch->keys));
    }
    batches_.clear();
    return sorted_list(std::move(parts), std::move(keys), *order_);
  }
  records::ListedItems::Builder listed;
  std::size_t total = 0;
  for (const auto& batch : batches_) total += batch->listed.size();
  listed.reserve(total);
  for (auto& batch : batches_) {
    listed.append(std::move(batch->listed));
    batch.reset();
  }
  batches_.clear();
  return std::move(listed).finish();
}

}  // namespace larkspan::index
