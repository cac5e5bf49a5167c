/*
 * Packs items into text blocks plus one fixed-size entry per item, whose texts are offsets into
 * its block. A Builder collects them; finish() or gathered() then seals blocks and entries into a
 * Data shared by all copies of the list. Reads go from row to entry to block, with the presence
 * bits telling an absent field from an empty or zero one. Lookups by id use a second array of
 * (hash, row) pairs, which has to be rebuilt or adjusted whenever rows are placed anew.
 */
#include "records/listed_items.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

namespace larkspan::records {

namespace {

// Which optional fields an entry holds.
enum Present : uint16_t {
  // Each flag is one bit of Entry::present, which has 16. A field whose bit is clear keeps its
  // default, so a stored 0 or empty text differs from an absent one by the bit alone.
  kGameDir = 1 << 0,
  kVersionId = 1 << 1,
  kGameVersion = 1 << 2,
  kLoader = 1 << 3,
  kSize = 1 << 4,
  kModified = 1 << 5,
  kPlayed = 1 << 6,
  kPreviewModified = 1 << 7,
  kIcon = 1 << 8,
  kContent = 1 << 9,
  kPreviewEntry = 1 << 10,
  kLastOpened = 1 << 11,
  kExtra = 1 << 12,
};

// The rarely filled fields (the content metadata but its preview entry, and the tags), written one
// after another: a text as its length and bytes, an optional text with a flag before it, a list with
// its count before it.
void put_u32(std::string& out, uint32_t value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); }

void put_text(std::string& out, std::string_view text) {
  put_u32(out, static_cast<uint32_t>(text.size()));
  out.append(text);
}

// An absent text takes one byte; "ab" takes seven: the flag, four bytes of length and two of text.
void put_optional(std::string& out, const std::optional<std::string>& text) {
  out += text ? '\1' : '\0';
  if (text) put_text(out, *text);
}

void put_list(std::string& out, const std::vector<std::string>& texts) {
  put_u32(out, static_cast<uint32_t>(texts.size()));
  for (const std::string& text : texts) put_text(out, text);
}

// The order of the fields is the format: ListedItems::item() reads them back in the same sequence,
// so a change here needs the same change there. Without content a default ContentMetadata is
// written, which keeps the tags in their usual place.
std::string extra_of(const std::optional<ContentMetadata>& content, const std::vector<std::string>& tags) {
  std::string out;
  const ContentMetadata none;
  const ContentMetadata& c = content ? *content : none;
  put_optional(out, c.description);
  put_optional(out, c.declared_id);
  put_optional(out, c.declared_version);
  put_list(out, c.authors);
  put_list(out, c.loaders);
  put_list(out, c.compatibility);
  put_list(out, tags);
  return out;
}

// Walks the bytes made by extra_of() with a cursor. Nothing in them names a field, so each read
// must match the write at that position.
class ExtraReader {
 public:
  explicit ExtraReader(std::string_view bytes) : bytes_(bytes) {}
  uint32_t u32() {
    uint32_t value = 0;
    // The number may start at any offset, so it is copied out rather than read through a uint32_t
    // pointer.
    std::memcpy(&value, bytes_.data() + at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  std::string text() {
    const uint32_t size = u32();
    std::string out(bytes_.substr(at_, size));
    at_ += size;
    return out;
  }
  std::optional<std::string> optional() {
    const bool present = bytes_[at_++] != '\0';
    if (!present) return std::nullopt;
    return text();
  }
  std::vector<std::string> list() {
    std::vector<std::string> out(u32());
    // The loop variable hides the member function, hence this->text().
    for (std::string& text : out) text = this->text();
    return out;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The preview entry is not asked about because it has its own place in the entry; content holding
// only that needs no extra bytes.
bool has_extra(const std::optional<ContentMetadata>& content, const std::vector<std::string>& tags) {
  if (!tags.empty()) return true;
  if (!content) return false;
  const ContentMetadata& c = *content;
  return c.description || c.declared_id || c.declared_version || !c.authors.empty() || !c.loaders.empty() ||
         !c.compatibility.empty();
}

// Hashes of different lists are compared with each other in rows_of_ids(), so every id must be
// hashed by this one function.
std::size_t id_hash(std::string_view id) { return std::hash<std::string_view>{}(id); }

}  // namespace

struct ListedItems::Data {
  // Held by its own pointer so that pick() can share the texts while having entries of its own.
  std::shared_ptr<const std::vector<std::string>> blocks;
  std::vector<Builder::Entry> entries;
  // (hash of the id, row) of every row, in order: one sort instead of a node per item.
  std::vector<std::pair<std::size_t, uint32_t>> rows_by_hash;

  // Expects the entries in their final order and an empty index. Pairs sort by hash and then by
  // row, so among items with the same id the first row comes first.
  void index_ids() {
    rows_by_hash.reserve(entries.size());
    for (std::size_t row = 0; row < entries.size(); ++row) {
      rows_by_hash.emplace_back(entries[row].id_hash, static_cast<uint32_t>(row));
    }
    std::sort(rows_by_hash.begin(), rows_by_hash.end());
  }

  // After the rows moved (row i now holds what row moved_from[i] held): the hashes keep their order,
  // only the rows they name change, and rows of one hash are put back in order.
  void reindex_moved(const std::vector<std::size_t>& moved_from) {
    // Inverts the permutation: moved_from {2, 0, 1} gives now_at {1, 2, 0}, as old row 0 is now
    // row 1.
    std::vector<uint32_t> now_at(moved_from.size());
    for (std::size_t row = 0; row < moved_from.size(); ++row) now_at[moved_from[row]] = static_cast<uint32_t>(row);
    for (auto& [hash, row] : rows_by_hash) row = now_at[row];
    for (auto run = rows_by_hash.begin(); run != rows_by_hash.end();) {
      auto end = run + 1;
      while (end != rows_by_hash.end() && end->first == run->first) ++end;
      // Renaming rows can upset their order within one hash, and row_of() relies on that order to
      // find the first item of an id. A run of one pair needs no sorting.
      if (end - run > 1) std::sort(run, end);
      run = end;
    }
  }
};

// Returns an offset rather than a pointer because the block may move as it grows. Offsets and
// sizes have 32 bits, so a block has to stay below 4 GiB.
ListedItems::Builder::Text ListedItems::Builder::put(std::string& block, std::string_view text) {
  Text at{static_cast<uint32_t>(block.size()), static_cast<uint32_t>(text.size())};
  block.append(text);
  return at;
}

ListedItems::Builder::Text ListedItems::Builder::put_shared(std::string& block, std::string_view text, Text before,
                                                            uint32_t before_block) {
  // Neighbouring rows mostly share their source, root, game directory, owner and status: a refresh
  // stores a folder's items together.
  const auto current = static_cast<uint32_t>(blocks_.size() - 1);
  // An offset means something only within its own block, so the previous entry's text is reused
  // only if it lies in the block being filled. The sizes are compared first, which spares most
  // differing texts the byte comparison.
  if (before_block == current && before.size == text.size() &&
      std::string_view(block).substr(before.offset, before.size) == text) {
    return before;
  }
  return put(block, text);
}

void ListedItems::Builder::add(const Item& item) { add(ItemView::of(item), item.content, item.tags); }

// Each text is tried against the ones placed before it, so the order of the steps matters. In an
// empty block, id "w:/g/saves/A" takes bytes 0 to 11; path "/g/saves/A" is its end at offset 2,
// root "/g/saves" starts the path at offset 2 with size 8, and folder "A" ends it at offset 11. A
// name equal to the folder reuses that too, so 12 bytes serve five texts.
void ListedItems::Builder::add(const ItemView& item, const std::optional<ContentMetadata>& content,
                               const std::vector<std::string>& tags) {
  if (blocks_.empty()) blocks_.emplace_back();
  std::string& block = blocks_.back();
  const auto current = static_cast<uint32_t>(blocks_.size() - 1);
  // Points into entries_, so it may be used only until the push_back at the end, which can move
  // the entries.
  const Entry* before = entries_.empty() ? nullptr : &entries_.back();
  // The member pointer selects the same field in the previous entry; the first item has no
  // predecessor and stores its text directly.
  const auto shared = [&](std::string_view text, Text Entry::*field) {
    return before == nullptr ? put(block, text) : put_shared(block, text, before->*field, before->block);
  };
  // A text that ends (or starts) another one of the same item takes that one's bytes.
  const auto inside = [&](Text whole, std::string_view part, bool at_end) -> std::optional<Text> {
    // Taken afresh on each call, because a put() in between may have moved the block's bytes.
    const std::string_view text = std::string_view(block).substr(whole.offset, whole.size);
    if (part.size() > text.size()) return std::nullopt;
    if (at_end ? !text.ends_with(part) : !text.starts_with(part)) return std::nullopt;
    return Text{whole.offset + (at_end ? whole.size - static_cast<uint32_t>(part.size()) : 0),
                static_cast<uint32_t>(part.size())};
  };
  const auto optional_shared = [&](std::optional<std::string_view> text, uint16_t bit, Text Entry::*field, Entry& e) {
    if (!text) return;
    // Set for an empty text as well, so that it reads back as present.
    e.present |= bit;
    e.*field = shared(*text, field);
  };
  const auto optional_number = [](auto value, uint16_t bit, int64_t& field, Entry& e) {
    if (!value) return;
    e.present |= bit;
    // Sizes are unsigned and times signed, yet both fit the one field type; size_of() casts a size
    // back to the same value.
    field = static_cast<int64_t>(*value);
  };

  Entry e;
  e.block = current;
  e.kind = item.kind;
  e.id = put(block, item.id);
  e.id_hash = id_hash(item.id);
  e.path = inside(e.id, item.path, true).value_or(Text{});
  // A failed search gives a Text of size 0, so a size other than the wanted one means the text
  // still has to be stored. The same test follows for root and folder. An empty path goes through
  // put() too, which adds no bytes.
  if (e.path.size != item.path.size() || item.path.empty()) e.path = put(block, item.path);
  e.root = inside(e.path, item.root, false).value_or(Text{});
  if (e.root.size != item.root.size()) e.root = shared(item.root, &Entry::root);
  e.source = item.source == item.root ? e.root : shared(item.source, &Entry::source);
  e.folder = inside(e.path, item.folder, true).value_or(Text{});
  if (e.folder.size != item.folder.size()) e.folder = put(block, item.folder);
  e.name = item.name == item.folder ? e.folder : put(block, item.name);
  if (item.game_dir) {
    e.present |= kGameDir;
    const std::optional<Text> in_path = inside(e.path, *item.game_dir, false);
    // The start of the item's own path is tried first, then the previous entry's game directory.
    e.game_dir = in_path ? *in_path : shared(*item.game_dir, &Entry::game_dir);
  }
  e.ownership = shared(item.ownership, &Entry::ownership);
  optional_shared(item.version_id, kVersionId, &Entry::version_id, e);
  optional_shared(item.game_version, kGameVersion, &Entry::game_version, e);
  optional_shared(item.loader, kLoader, &Entry::loader, e);
  optional_number(item.size, kSize, e.size, e);
  e.size_complete = item.size_complete;
  optional_number(item.modified_ms, kModified, e.modified_ms, e);
  optional_number(item.last_played_ms, kPlayed, e.last_played_ms, e);
  e.metadata_status = shared(item.metadata_status, &Entry::metadata_status);
  if (item.icon) {
    e.present |= kIcon;
    e.icon = put(block, *item.icon);
  }
  optional_number(item.preview_modified_ms, kPreviewModified, e.preview_modified_ms, e);
  e.available = item.available;
  if (item.has_content) {
    e.present |= kContent;
    // The preview entry is kept only along with content, so its bit never appears without
    // kContent.
    if (item.preview_entry) {
      e.present |= kPreviewEntry;
      e.preview_entry = put(block, *item.preview_entry);
    }
  }
  if (has_extra(content, tags)) {
    e.present |= kExtra;
    // Goes into the same block as the other texts, since an entry has just one block number for
    // all of them.
    e.extra = put(block, extra_of(content, tags));
  }
  e.favorite = item.favorite;
  optional_number(item.last_opened_ms, kLastOpened, e.last_opened_ms, e);
  entries_.push_back(e);
}

void ListedItems::Builder::reserve_text(std::size_t bytes) {
  // add() fills the last block, so one must exist for the reserved room to be used.
  if (blocks_.empty()) blocks_.emplace_back();
  blocks_.back().reserve(blocks_.back().size() + bytes);
}

// The bytes may move, which the entries' offsets survive but views handed out earlier do not.
void ListedItems::Builder::shrink_to_fit() {
  for (std::string& block : blocks_) block.shrink_to_fit();
  entries_.shrink_to_fit();
}

// Counts stored bytes, not reserved ones: a text shared by several fields or rows counts once, and
// the packed extra fields are included.
std::size_t ListedItems::Builder::text_bytes() const {
  std::size_t bytes = 0;
  for (const std::string& block : blocks_) bytes += block.size();
  return bytes;
}

// The other builder's blocks go behind this one's, so its entries' block numbers rise by the
// number of blocks already here: with two blocks held, its block 0 becomes block 2. Offsets stay
// as they are. A later add() carries on in whichever block is then last.
void ListedItems::Builder::append(Builder&& other) {
  const auto shift = static_cast<uint32_t>(blocks_.size());
  for (std::string& block : other.blocks_) blocks_.push_back(std::move(block));
  const std::size_t first = entries_.size();
  entries_.insert(entries_.end(), other.entries_.begin(), other.entries_.end());
  for (std::size_t i = first; i < entries_.size(); ++i) entries_[i].block += shift;
  // Moving from the strings left them in the vector; clearing both vectors leaves an empty builder
  // whose entries and blocks agree.
  other.blocks_.clear();
  other.entries_.clear();
}

ListedItems ListedItems::Builder::finish() && {
  auto data = std::make_shared<Data>();
  // Has to come before the blocks are moved into their const vector, after which they can no
  // longer be changed.
  shrink_to_fit();
  data->blocks = std::make_shared<const std::vector<std::string>>(std::move(blocks_));
  data->entries = std::move(entries_);
  ListedItems list;
  list.data_ = data;
  // The list already holds the data as const, but this local pointer can still fill in the index
  // before the list is returned.
  data->index_ids();
  return list;
}

// Joins the parts in three steps: blocks are moved and numbered on the calling thread, entries are
// copied and hashes sorted per range by the tasks, and the sorted ranges are merged afterwards.
// The tasks need no lock, as each writes only its own rows and they merely read what they share.
// They use local variables by reference, so side_by_side must not return before all are done.
ListedItems ListedItems::gathered(std::vector<Builder>&& parts, const std::vector<Place>& order, std::size_t pieces,
                                  const SideBySide& side_by_side) {
  auto data = std::make_shared<Data>();
  std::vector<uint32_t> first_block(parts.size());
  std::vector<std::string> blocks;
  for (std::size_t part = 0; part < parts.size(); ++part) {
    first_block[part] = static_cast<uint32_t>(blocks.size());
    for (std::string& block : parts[part].blocks_) blocks.push_back(std::move(block));
  }
  // The records are copied and the ids' hashes sorted in ranges side by side; the ranges' hashes are
  // then merged.
  pieces = std::max<std::size_t>(1, std::min(pieces, order.size()));
  std::vector<std::size_t> starts(pieces + 1);
  // Ten rows in four pieces start at 0, 2, 5 and 7, with 10 as the end of the last; the ranges
  // touch without gaps and differ by at most one row.
  for (std::size_t piece = 0; piece <= pieces; ++piece) starts[piece] = order.size() * piece / pieces;
  // Both arrays get their full size before the tasks start, so writing a row never moves another
  // task's rows.
  data->entries.resize(order.size());
  data->rows_by_hash.resize(order.size());
  side_by_side(pieces, [&](std::size_t piece) {
    for (std::size_t row = starts[piece]; row < starts[piece + 1]; ++row) {
      const Place place = order[row];
      Builder::Entry& e = data->entries[row];
      e = parts[place.part].entries_[place.item];
      // The copied block number counts within its part; if the parts before it held three blocks,
      // its block 0 becomes block 3.
      e.block += first_block[place.part];
      data->rows_by_hash[row] = {e.id_hash, static_cast<uint32_t>(row)};
    }
    const auto at = [&](std::size_t row) { return data->rows_by_hash.begin() + static_cast<std::ptrdiff_t>(row); };
    std::sort(at(starts[piece]), at(starts[piece + 1]));
  });
  // Everything before starts[piece] is sorted already, and each turn merges the next range into
  // it: with the ten rows above 0-2 and 2-5, then 0-5 and 5-7, then 0-7 and 7-10. The result has
  // the same order as index_ids() gives.
  for (std::size_t piece = 1; piece < pieces; ++piece) {
    const auto at = [&](std::size_t row) { return data->rows_by_hash.begin() + static_cast<std::ptrdiff_t>(row); };
    std::inplace_merge(at(0), at(starts[piece]), at(starts[piece + 1]));
  }
  // The tasks read the entries from the parts, so these can be released only now.
  parts.clear();
  data->blocks = std::make_shared<const std::vector<std::string>>(std::move(blocks));
  ListedItems list;
  list.data_ = data;
  return list;
}

ListedItems::ListedItems(const std::vector<Item>& items) {
  Builder builder;
  for (const Item& item : items) builder.add(item);
  *this = std::move(builder).finish();
}

// A default-made or moved-from list has no data and counts as empty.
std::size_t ListedItems::size() const { return data_ ? data_->entries.size() : 0; }

// The row must be below size(), which also rules out a list without data.
const ListedItems::Builder::Entry& ListedItems::entry(std::size_t row) const { return data_->entries[row]; }

// The view points into the shared block and stays valid while any list holding these blocks
// exists, including one made by pick().
std::string_view ListedItems::text(const Builder::Entry& entry, Builder::Text text) const {
  return std::string_view((*data_->blocks)[entry.block]).substr(text.offset, text.size);
}

std::string_view ListedItems::id(std::size_t row) const { return text(entry(row), entry(row).id); }
std::string_view ListedItems::name(std::size_t row) const { return text(entry(row), entry(row).name); }
std::string_view ListedItems::ownership(std::size_t row) const { return text(entry(row), entry(row).ownership); }

std::optional<uint64_t> ListedItems::Builder::size_of(const Entry& e) {
  if (!(e.present & kSize)) return std::nullopt;
  return static_cast<uint64_t>(e.size);
}

std::optional<int64_t> ListedItems::Builder::last_opened_of(const Entry& e) {
  if (!(e.present & kLastOpened)) return std::nullopt;
  return e.last_opened_ms;
}

// Last played wins even when it is the older time: played 50 and modified 90 gives 50.
std::optional<int64_t> ListedItems::Builder::shown_time_of(const Entry& e) {
  if (e.present & kPlayed) return e.last_played_ms;
  if (e.present & kModified) return e.modified_ms;
  return std::nullopt;
}

// Unlike a view from a finished list, this one may be invalidated by the next add(), which can
// move the block's bytes.
std::string_view ListedItems::Builder::text(const Entry& e, Text at) const {
  return std::string_view(blocks_[e.block]).substr(at.offset, at.size);
}

std::string_view ListedItems::Builder::id(std::size_t at) const { return text(entries_[at], entries_[at].id); }
std::string_view ListedItems::Builder::name(std::size_t at) const { return text(entries_[at], entries_[at].name); }
std::string_view ListedItems::Builder::ownership(std::size_t at) const {
  return text(entries_[at], entries_[at].ownership);
}
std::optional<uint64_t> ListedItems::Builder::item_size(std::size_t at) const { return size_of(entries_[at]); }
std::optional<int64_t> ListedItems::Builder::shown_time(std::size_t at) const { return shown_time_of(entries_[at]); }
std::optional<int64_t> ListedItems::Builder::last_opened_ms(std::size_t at) const {
  return last_opened_of(entries_[at]);
}

std::optional<uint64_t> ListedItems::item_size(std::size_t row) const { return Builder::size_of(entry(row)); }
std::optional<int64_t> ListedItems::last_opened_ms(std::size_t row) const {
  return Builder::last_opened_of(entry(row));
}
ItemKind ListedItems::kind(std::size_t row) const { return entry(row).kind; }
bool ListedItems::available(std::size_t row) const { return entry(row).available; }
std::optional<int64_t> ListedItems::shown_time(std::size_t row) const { return Builder::shown_time_of(entry(row)); }

ItemView ListedItems::view(std::size_t row) const {
  const Builder::Entry& e = entry(row);
  const auto t = [&](Builder::Text at) { return text(e, at); };
  const auto optional_text = [&](uint16_t bit, Builder::Text at) -> std::optional<std::string_view> {
    if (!(e.present & bit)) return std::nullopt;
    return t(at);
  };
  const auto optional_number = [&](uint16_t bit, int64_t value) -> std::optional<int64_t> {
    if (!(e.present & bit)) return std::nullopt;
    return value;
  };
  ItemView v;
  v.id = t(e.id);
  v.kind = e.kind;
  v.source = t(e.source);
  v.root = t(e.root);
  v.path = t(e.path);
  v.name = t(e.name);
  v.folder = t(e.folder);
  v.game_dir = optional_text(kGameDir, e.game_dir);
  v.ownership = t(e.ownership);
  v.version_id = optional_text(kVersionId, e.version_id);
  v.game_version = optional_text(kGameVersion, e.game_version);
  v.loader = optional_text(kLoader, e.loader);
  // Handled apart from the other numbers because its optional is unsigned.
  if (e.present & kSize) v.size = static_cast<uint64_t>(e.size);
  v.size_complete = e.size_complete;
  v.modified_ms = optional_number(kModified, e.modified_ms);
  v.last_played_ms = optional_number(kPlayed, e.last_played_ms);
  v.metadata_status = t(e.metadata_status);
  v.icon = optional_text(kIcon, e.icon);
  v.preview_modified_ms = optional_number(kPreviewModified, e.preview_modified_ms);
  v.available = e.available;
  v.has_content = (e.present & kContent) != 0;
  v.preview_entry = optional_text(kPreviewEntry, e.preview_entry);
  v.favorite = e.favorite;
  v.last_opened_ms = optional_number(kLastOpened, e.last_opened_ms);
  return v;
}

Item ListedItems::item(std::size_t row) const {
  Item item = view(row).to_item();
  const Builder::Entry& e = entry(row);
  if (e.present & kExtra) {
    ExtraReader extra(this->text(e, e.extra));
    ContentMetadata read;
    // These reads follow the order in which extra_of() wrote the fields.
    read.description = extra.optional();
    read.declared_id = extra.optional();
    read.declared_version = extra.optional();
    read.authors = extra.list();
    read.loaders = extra.list();
    read.compatibility = extra.list();
    item.tags = extra.list();
    // The extra bytes may exist for the tags alone; the content fields read are then dropped and
    // the item stays without content.
    if (item.content) {
      // The preview entry is not among the extra bytes, so it is carried over before the content
      // is replaced.
      read.preview_entry = std::move(item.content->preview_entry);
      item.content = std::move(read);
    }
  }
  return item;
}

std::vector<Item> ListedItems::to_items() const {
  std::vector<Item> items;
  items.reserve(size());
  for (std::size_t row = 0; row < size(); ++row) items.push_back(item(row));
  return items;
}

std::optional<std::size_t> ListedItems::row_of(std::string_view id) const {
  if (!data_) return std::nullopt;
  const std::size_t hash = id_hash(id);
  // Row 0 is the lowest possible, so searching for (hash, 0) lands on the first pair with this
  // hash.
  const auto& rows = data_->rows_by_hash;
  // Equal hashes lie together, by row: the first whose id matches is the first such item.
  for (auto at = std::lower_bound(rows.begin(), rows.end(), std::pair<std::size_t, uint32_t>(hash, 0));
       at != rows.end() && at->first == hash; ++at) {
    // Different ids can share a hash, so the text decides.
    if (this->id(at->second) == id) return at->second;
  }
  return std::nullopt;
}

std::vector<std::optional<std::size_t>> ListedItems::rows_of_ids(const ListedItems& other) const {
  std::vector<std::optional<std::size_t>> rows(other.size());
  if (!data_ || !other.data_) return rows;
  // Both lists' (hash, row) pairs are in order: walk them side by side.
  const auto& mine = data_->rows_by_hash;
  const auto& theirs = other.data_->rows_by_hash;
  // Moves only forward, while a second cursor scans the rows of an equal hash. With hashes 3, 7, 9
  // here and 7, 7, 8 there, it stops at 7 for both sevens, each scanning from there, then goes on
  // to 9 and finds nothing for 8.
  auto at = mine.begin();
  for (const auto& [hash, their_row] : theirs) {
    while (at != mine.end() && at->first < hash) ++at;
    // The remaining hashes of the other list are no smaller, so its remaining rows keep their
    // empty result.
    if (at == mine.end()) break;
    // Equal hashes lie together, by row: the first whose id matches is the first such item.
    for (auto same = at; same != mine.end() && same->first == hash; ++same) {
      if (id(same->second) == other.id(their_row)) {
        rows[their_row] = same->second;
        break;
      }
    }
  }
  return rows;
}

ListedItems ListedItems::reordered(const std::vector<std::size_t>& rows) && {
  // Moving entries in place would show in other copies of the list, so it is done only for a sole
  // holder. A selection of another length goes to pick() as well.
  if (!data_ || data_.use_count() != 1 || rows.size() != size()) return pick(rows);
  // Made by this class as a mutable Data and held nowhere else.
  auto& data = const_cast<Data&>(*data_);
  std::vector<Builder::Entry>& entries = data.entries;
  // Row i takes the entry at rows[i]: follow each cycle of the permutation once.
  std::vector<bool> placed(rows.size(), false);
  for (std::size_t start = 0; start < rows.size(); ++start) {
    if (placed[start]) continue;
    // The first move overwrites this entry, and the last place of the cycle needs it. With entries
    // A, B, C and rows {2, 0, 1}, row 0 takes C, row 2 takes B, and row 1 gets the saved A. The
    // walk ends only on returning to its start, so each row must be named exactly once.
    const Builder::Entry first = entries[start];
    std::size_t at = start;
    while (rows[at] != start) {
      entries[at] = entries[rows[at]];
      placed[at] = true;
      at = rows[at];
    }
    entries[at] = first;
    placed[at] = true;
  }
  data.reindex_moved(rows);
  // Hands the data over, which leaves this list empty.
  return std::move(*this);
}

// Rows may repeat or be left out, but each must be below size(). The index is rebuilt from the
// stored hashes without reading the ids, and the shared blocks stay whole however few rows are
// picked.
ListedItems ListedItems::pick(const std::vector<std::size_t>& rows) const {
  ListedItems picked;
  if (!data_) return picked;
  auto data = std::make_shared<Data>();
  data->blocks = data_->blocks;
  data->entries.reserve(rows.size());
  for (const std::size_t row : rows) data->entries.push_back(entry(row));
  picked.data_ = data;
  data->index_ids();
  return picked;
}

}  // namespace larkspan::records
