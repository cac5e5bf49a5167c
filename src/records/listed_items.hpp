#pragma once
// A list of items held compactly, for a list on display: each item's texts are stored once in
// shared blocks (a text equal to the item before's, a path inside the id, a folder name at the end of
// the path take no room of their own), its numbers and flags in a small fixed record. A list of
// 100,000 items takes about a tenth of what the same Item records take. It is read-only once made
// and cheap to copy: copies share the list, so it passes between threads and holders without being
// copied. Rows are read field by field (no allocation) or as a whole Item.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/item.hpp"

namespace larkspan::records {

class ListedItems {
 public:
  // Collects items in order; finish() makes the list.
  class Builder {
   public:
    Builder() = default;
    void add(const Item& item);
    // An item given as views, with its content metadata and tags.
    void add(const ItemView& item, const std::optional<ContentMetadata>& content, const std::vector<std::string>& tags);
    // Makes room for this many items in all, so that appending does not move the ones held.
    void reserve(std::size_t items) { entries_.reserve(items); }
    // Makes room for this many bytes of text, so that the texts of the items to come are not moved as
    // they are added.
    void reserve_text(std::size_t bytes);
    // Gives back the room reserved and not used.
    void shrink_to_fit();
    // Puts another builder's items after this one's; their texts move over, nothing is copied.
    void append(Builder&& other);
    std::size_t size() const { return entries_.size(); }
    // The bytes of text held so far.
    std::size_t text_bytes() const;
    ListedItems finish() &&;

    // What the list's orders compare, of the item added as number `at`.
    std::string_view id(std::size_t at) const;
    std::string_view name(std::size_t at) const;
    std::string_view ownership(std::size_t at) const;
    std::optional<uint64_t> item_size(std::size_t at) const;
    std::optional<int64_t> shown_time(std::size_t at) const;
    std::optional<int64_t> last_opened_ms(std::size_t at) const;

   private:
    friend class ListedItems;
    // A text of the block its item's texts are in.
    struct Text {
      uint32_t offset = 0;
      uint32_t size = 0;
    };
    struct Entry {
      uint32_t block = 0;
      // The id's hash, for finding a row by its id; taken as the item is added, on the builder's thread.
      std::size_t id_hash = 0;
      Text id, source, root, path, name, folder, game_dir, ownership, version_id, game_version, loader, metadata_status,
          icon, preview_entry, extra;
      int64_t size = 0;
      int64_t modified_ms = 0;
      int64_t last_played_ms = 0;
      int64_t preview_modified_ms = 0;
      int64_t last_opened_ms = 0;
      uint16_t present = 0;  // which optional fields it holds
      ItemKind kind = ItemKind::World;
      bool size_complete = false;
      bool available = true;
      bool favorite = false;
    };
    static std::optional<uint64_t> size_of(const Entry& e);
    static std::optional<int64_t> shown_time_of(const Entry& e);
    static std::optional<int64_t> last_opened_of(const Entry& e);
    std::string_view text(const Entry& e, Text at) const;
    Text put(std::string& block, std::string_view text);
    Text put_shared(std::string& block, std::string_view text, Text before, uint32_t before_block);

    std::vector<std::string> blocks_;
    std::vector<Entry> entries_;
  };

  // One item of one of several builders: see gathered().
  struct Place {
    uint32_t part = 0;
    uint32_t item = 0;
  };

  ListedItems() = default;
  // The items of `parts` in the order `order` gives, which names every item of every part once: their
  // texts move over, and each item's record is copied once, straight to its place.
  // `side_by_side(tasks, work)` runs work(0) to work(tasks - 1), side by side or not, and returns once
  // all have run; the copying is cut into `pieces` tasks.
  using SideBySide = std::function<void(std::size_t tasks, const std::function<void(std::size_t task)>& work)>;
  static ListedItems gathered(std::vector<Builder>&& parts, const std::vector<Place>& order, std::size_t pieces,
                              const SideBySide& side_by_side);
  // The items in order (for lists made in place, such as tests').
  ListedItems(const std::vector<Item>& items);  // NOLINT(google-explicit-constructor): a list is its items
  ListedItems(std::initializer_list<Item> items) : ListedItems(std::vector<Item>(items)) {}

  std::size_t size() const;
  bool empty() const { return size() == 0; }

  std::string_view id(std::size_t row) const;
  std::string_view name(std::size_t row) const;
  std::string_view ownership(std::size_t row) const;
  std::optional<uint64_t> item_size(std::size_t row) const;
  std::optional<int64_t> last_opened_ms(std::size_t row) const;
  ItemKind kind(std::size_t row) const;
  bool available(std::size_t row) const;
  // The time the list shows for the row: last played, else modified.
  std::optional<int64_t> shown_time(std::size_t row) const;
  ItemView view(std::size_t row) const;
  // The whole record of the row.
  Item item(std::size_t row) const;
  // The whole records of every row, in order.
  std::vector<Item> to_items() const;

  // The row of the first item with this id, if one is listed.
  std::optional<std::size_t> row_of(std::string_view id) const;
  // For each row of `other`, in its order, row_of(its id) in this list: both lists' ids are looked up
  // together, in one pass over what each holds to find its ids.
  std::vector<std::optional<std::size_t>> rows_of_ids(const ListedItems& other) const;
  // The given rows of this list, in the order given; the texts stay shared.
  ListedItems pick(const std::vector<std::size_t>& rows) const;
  // Every row of this list in the order given (`rows` holds each row once). When nothing else holds
  // the list its rows are moved in place, without a second copy of them.
  ListedItems reordered(const std::vector<std::size_t>& rows) &&;

 private:
  struct Data;
  const Builder::Entry& entry(std::size_t row) const;
  std::string_view text(const Builder::Entry& entry, Builder::Text text) const;

  std::shared_ptr<const Data> data_;
};

}  // namespace larkspan::records
