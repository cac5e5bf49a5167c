#pragma once
// Decodes the rows of a long list on helper threads while the caller keeps stepping the statement.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "index/item_query.hpp"
#include "index/list_order.hpp"
#include "records/error.hpp"
#include "records/item.hpp"
#include "records/listed_items.hpp"

namespace larkspan::index {

class ListDecoder {
 public:
  enum class Form { Items, Listed };

  // `helpers` threads are started once the first batch of rows is full; with none, every row is
  // decoded on the caller's thread in finish(). The rows become Item records (finish()) or a
  // compact list (finish_listed()), each decoded item packed as soon as it is read. A compact list
  // comes in the rows' order, or in `order` when one is given: the order's keys are then made as
  // each batch is decoded, by the thread that decodes it.
  explicit ListDecoder(unsigned helpers, Form form = Form::Items, std::optional<ItemSort> order = std::nullopt);
  ~ListDecoder();
  ListDecoder(const ListDecoder&) = delete;
  ListDecoder& operator=(const ListDecoder&) = delete;

  // Copies a row's texts; the views need only live for this call.
  void add_row(std::string_view json, bool favorite, std::string_view tags_json, std::optional<int64_t> last_opened_ms);

  // The decoded items in the order their rows were added. A row that cannot be decoded is left out;
  // only running out of memory on a helper fails the whole list.
  Result<std::vector<records::Item>> finish();
  Result<records::ListedItems> finish_listed();

 private:
  struct Row {
    std::size_t json_offset = 0;
    std::size_t json_size = 0;
    std::size_t tags_offset = 0;
    std::size_t tags_size = 0;
    bool favorite = false;
    std::optional<int64_t> last_opened_ms;
  };
  struct Batch {
    std::string text;
    std::vector<Row> rows;
    std::vector<records::Item> items;
    records::ListedItems::Builder listed;
    uint32_t number = 0;  // the batch's place among the list's batches
    PartKeys keys;        // with an order: the listed rows' keys
    std::optional<Error> failure;
  };

  void hand_over_current();
  // Queues the current batch; the lock is held.
  void queue_current_locked();
  void help_until_empty();
  bool take(Batch*& batch);
  // Takes the oldest batch waiting when more are waiting than the helpers keep up with.
  bool take_if_behind(Batch*& batch);
  void decode(Batch& batch) noexcept;
  // A text buffer for a new batch: one a decoded batch gave back, else a new one about as large as the
  // last batch's.
  std::string batch_text();
  void stop_helpers();
  // Decodes what is left; the first failure of a batch, if any.
  std::optional<Error> decode_rest();

  unsigned helper_count_;
  Form form_;
  std::optional<ItemSort> order_;
  std::unique_ptr<Batch> current_;
  std::vector<std::unique_ptr<Batch>> batches_;  // guarded by mutex_ while helpers run
  std::size_t next_to_decode_ = 0;               // guarded by mutex_
  bool closing_ = false;                         // guarded by mutex_
  // Texts of decoded batches, kept for new batches: no allocation and no fresh pages for each batch.
  std::vector<std::string> spare_texts_;  // guarded by mutex_
  std::size_t last_text_size_ = 0;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::thread> helpers_;
};

}  // namespace larkspan::index
