/*
 * Converts Item records to and from JSON, and between the owning Item and the borrowing ItemView.
 * Both readers hand the same key table to detail::read_struct and switch on the field's position
 * in it, so the tables, the required flags and the case numbers have to stay in step. write_item()
 * emits the same keys in the same order through small field helpers that other writers can share.
 * Views point at text owned elsewhere, either an Item or the reader's input, a TextSpill and the
 * content record, and must not outlive it.
 */
#include "records/item.hpp"

#include "records/struct_reader.hpp"

namespace larkspan::records {
namespace {

// Indexed by the numeric value of ItemKind and searched in parallel with kItemKinds, so all three
// must keep one order. These spellings are the ones in the JSON; changing one makes records
// already written unreadable.
constexpr std::array<std::string_view, 7> kKindNames = {"World", "Version",    "Instance", "ResourcePack",
                                                        "Mod",   "ShaderPack", "DataPack"};
// A second spelling of the same kinds in the same order, for index text rather than JSON.
// "ResourcePack" at position 3 corresponds to "resource_pack" at position 3.
constexpr std::array<std::string_view, 7> kKindIndexTexts = {"world", "version",     "instance", "resource_pack",
                                                             "mod",   "shader_pack", "data_pack"};

// The position of a key is its field number in read_item_view() and read_item_into(): "ownership"
// is at 8, so case 8 fills it. Inserting a key in the middle shifts every later case and every
// later entry of kItemRequired; the last key, 23, is handled by the default branch.
constexpr std::array<std::string_view, 24> kItemKeys = {"id",
                                                        "kind",
                                                        "source",
                                                        "root",
                                                        "path",
                                                        "name",
                                                        "folder",
                                                        "game_dir",
                                                        "ownership",
                                                        "version_id",
                                                        "game_version",
                                                        "loader",
                                                        "size",
                                                        "size_complete",
                                                        "modified_ms",
                                                        "last_played_ms",
                                                        "metadata_status",
                                                        "icon",
                                                        "preview_modified_ms",
                                                        "available",
                                                        "content",
                                                        "favorite",
                                                        "tags",
                                                        "last_opened_ms"};
// id, kind, source, root, path, name, folder, ownership, size_complete, metadata_status, available.
constexpr std::array<bool, 24> kItemRequired = {true, true,  true,  true,  true,  true,  true,  false,
                                                true, false, false, false, false, true,  false, false,
                                                true, false, false, true,  false, false, false, false};

// Positions here are the case numbers of read_content_metadata(), with "preview_entry" at 6 as the
// default branch.
constexpr std::array<std::string_view, 7> kContentKeys = {"description", "declared_id",   "declared_version", "authors",
                                                          "loaders",     "compatibility", "preview_entry"};
// The three lists are required even when they have no elements, which is why write_content_field()
// writes them as empty arrays instead of leaving them out.
constexpr std::array<bool, 7> kContentRequired = {false, false, false, true, true, true, false};

}  // namespace

// Does no range check: the kind must be one of the seven enumerators, or the table is read out of
// bounds. Convert a raw number with item_kind_from_code() first.
std::string_view item_kind_name(ItemKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::string_view item_kind_index_text(ItemKind kind) { return kKindIndexTexts[static_cast<std::size_t>(kind)]; }

// Inverse of item_kind_index_text(). The match is exact and case-sensitive, so "World" gives
// nullopt while "world" gives a kind.
std::optional<ItemKind> item_kind_from_index_text(std::string_view text) {
  for (std::size_t i = 0; i < kKindIndexTexts.size(); ++i) {
    if (kKindIndexTexts[i] == text) return kItemKinds[i];
  }
  return std::nullopt;
}

std::optional<ItemKind> item_kind_from_code(int code) {
  // Negative codes are rejected before the cast to size_t, which would turn -1 into a huge index.
  // The upper bound is exclusive.
  if (code < 0 || code >= static_cast<int>(kItemKinds.size())) return std::nullopt;
  return kItemKinds[static_cast<std::size_t>(code)];
}

Result<ItemKind> match_item_kind_name(std::string_view name) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == name) return kItemKinds[i];
  }
  // The whole name table goes along with the rejected name, so the error can be built from the
  // accepted spellings.
  return detail::unknown_variant(name, kKindNames);
}

// Supplies the type label and the matching function; an unknown name therefore ends as the error
// made by match_item_kind_name().
Result<ItemKind> read_item_kind(JsonReader& reader) {
  return detail::read_variant<ItemKind>(reader, "enum ItemKind", match_item_kind_name);
}

Result<bool> read_bool(JsonReader& reader) { return reader.read_bool(); }

// Fills a local record and returns it only if the whole object was read, so a caller never
// receives a half-filled one. The result owns its strings, unlike the views made by
// read_item_view().
Result<ContentMetadata> read_content_metadata(JsonReader& reader) {
  using detail::assign;
  using detail::read_optional;
  ContentMetadata m;
  // Passed as a callable because read_optional decides whether there is a value to read; the
  // required lists are read directly.
  const auto text = [&] { return reader.read_string(); };
  Status s = detail::read_struct(reader, "struct ContentMetadata", kContentKeys, kContentRequired,
                                 [&](std::size_t field) -> Status {
                                   switch (field) {
                                     case 0: return read_optional(reader, m.description, text);
                                     case 1: return read_optional(reader, m.declared_id, text);
                                     case 2: return read_optional(reader, m.declared_version, text);
                                     case 3: return assign(detail::read_string_list(reader), m.authors);
                                     case 4: return assign(detail::read_string_list(reader), m.loaders);
                                     case 5: return assign(detail::read_string_list(reader), m.compatibility);
                                     default: return read_optional(reader, m.preview_entry, text);
                                   }
                                 });
  if (!s) return s.error();
  return m;
}

// Borrows rather than copies text: the strings and paths in the view point into the item, which
// must stay alive and unmodified while the view is used. Tags are not carried over, and of the
// content only its presence and its preview entry are.
ItemView ItemView::of(const Item& item) {
  ItemView v;
  v.id = item.id;
  v.kind = item.kind;
  v.source = item.source;
  v.root = item.root.native();
  v.path = item.path.native();
  v.name = item.name;
  v.folder = item.folder;
  if (item.game_dir) v.game_dir = item.game_dir->native();
  v.ownership = item.ownership;
  v.version_id = item.version_id;
  v.game_version = item.game_version;
  v.loader = item.loader;
  v.size = item.size;
  v.size_complete = item.size_complete;
  v.modified_ms = item.modified_ms;
  v.last_played_ms = item.last_played_ms;
  v.metadata_status = item.metadata_status;
  if (item.icon) v.icon = item.icon->native();
  v.preview_modified_ms = item.preview_modified_ms;
  v.available = item.available;
  // Presence is kept apart from the preview entry, so content without a preview can still be told
  // from no content at all.
  v.has_content = item.content.has_value();
  if (item.content && item.content->preview_entry) v.preview_entry = *item.content->preview_entry;
  v.favorite = item.favorite;
  v.last_opened_ms = item.last_opened_ms;
  return v;
}

// Copies every borrowed text, so the result no longer depends on the view's sources. The round
// trip through a view is lossy: tags come back empty, and content with two authors and a preview
// entry comes back with no authors and the same preview entry.
Item ItemView::to_item() const {
  const auto copy_text = [](std::optional<std::string_view> t) -> std::optional<std::string> {
    // The std::string has to be built explicitly, as std::optional does not convert a string_view
    // to a string implicitly.
    return t ? std::optional<std::string>(*t) : std::nullopt;
  };
  const auto copy_path = [](std::optional<std::string_view> t) -> std::optional<std::filesystem::path> {
    return t ? std::optional<std::filesystem::path>(std::string(*t)) : std::nullopt;
  };
  Item item;
  item.id = id;
  item.kind = kind;
  item.source = source;
  item.root = std::string(root);
  item.path = std::string(path);
  item.name = name;
  item.folder = folder;
  item.game_dir = copy_path(game_dir);
  item.ownership = ownership;
  item.version_id = copy_text(version_id);
  item.game_version = copy_text(game_version);
  item.loader = copy_text(loader);
  item.size = size;
  item.size_complete = size_complete;
  item.modified_ms = modified_ms;
  item.last_played_ms = last_played_ms;
  item.metadata_status = metadata_status;
  item.icon = copy_path(icon);
  item.preview_modified_ms = preview_modified_ms;
  item.available = available;
  item.favorite = favorite;
  item.last_opened_ms = last_opened_ms;
  // Content is created even when the preview entry is absent, so has_value() answers the same as
  // has_content did.
  if (has_content) {
    item.content.emplace();
    item.content->preview_entry = copy_text(preview_entry);
  }
  return item;
}

// Hands out a different string on each call. The strings are held by pointer, so growing texts_
// moves the pointers but not the strings, and views into earlier ones stay valid. On a fresh
// object the first call adds texts_[0] and leaves used_ at 1; while used_ is below the size, an
// existing string is handed out again with its old contents, so callers have to overwrite it.
std::string& TextSpill::next() {
  if (used_ == texts_.size()) texts_.push_back(std::make_unique<std::string>());
  return *texts_[used_++];
}

// Reads an item mostly as views, to spare a string per field. The reader's input, the spill and
// the content must all outlive the view. Content and tags go to separate owning outputs because
// the view has no room for them. On failure the outputs may be partly filled.
Status read_item_view(JsonReader& reader, ItemView& view, std::optional<ContentMetadata>& content,
                      std::vector<std::string>& tags, TextSpill& spill) {
  using detail::assign;
  using detail::read_optional;
  // The same fields, rules and messages as read_item_into; a path is any string, read as "path string".
  const auto text = [&] { return reader.read_string_view(spill.next()); };
  // Each text gets its own spill string; sharing one would let a later field overwrite the text an
  // earlier view points at.
  const auto path = [&] { return reader.read_string_view(spill.next(), "path string"); };
  const auto i64 = [&] { return reader.read_i64(); };
  const auto u64 = [&] { return reader.read_u64(); };
  const auto metadata = [&] { return read_content_metadata(reader); };
  Status s = detail::read_struct(reader, "struct Item", kItemKeys, kItemRequired, [&](std::size_t field) -> Status {
    switch (field) {
      case 0: return assign(text(), view.id);
      case 1: return assign(read_item_kind(reader), view.kind);
      case 2: return assign(text(), view.source);
      case 3: return assign(path(), view.root);
      case 4: return assign(path(), view.path);
      case 5: return assign(text(), view.name);
      case 6: return assign(text(), view.folder);
      case 7: return read_optional(reader, view.game_dir, path);
      case 8: return assign(text(), view.ownership);
      case 9: return read_optional(reader, view.version_id, text);
      case 10: return read_optional(reader, view.game_version, text);
      case 11: return read_optional(reader, view.loader, text);
      case 12: return read_optional(reader, view.size, u64);
      case 13: return assign(reader.read_bool(), view.size_complete);
      case 14: return read_optional(reader, view.modified_ms, i64);
      case 15: return read_optional(reader, view.last_played_ms, i64);
      case 16: return assign(text(), view.metadata_status);
      case 17: return read_optional(reader, view.icon, path);
      case 18: return read_optional(reader, view.preview_modified_ms, i64);
      case 19: return assign(reader.read_bool(), view.available);
      case 20: return read_optional(reader, content, metadata);
      case 21: return assign(reader.read_bool(), view.favorite);
      case 22: return assign(detail::read_string_list(reader), tags);
      default: return read_optional(reader, view.last_opened_ms, i64);
    }
  });
  // Set after the fields are read, because the keys may come in any order and the view needs the
  // content in its final place.
  view.has_content = content.has_value();
  // Cleared first so that a view used for several items does not keep the preview entry of the
  // previous one.
  view.preview_entry.reset();
  // This view points into the string inside content, so replacing, moving or resetting content
  // leaves it dangling.
  if (content && content->preview_entry) view.preview_entry = *content->preview_entry;
  return s;
}

// Reads into a new Item and drops it on failure. Use read_item_into() to fill an Item the caller
// already holds.
Result<Item> read_item(JsonReader& reader) {
  Item item;
  if (Status s = read_item_into(reader, item); !s) return s.error();
  return item;
}

// Writes straight into the caller's item, field by field. An error part of the way through leaves
// the earlier fields already changed, so the item should be used only when the status is ok.
Status read_item_into(JsonReader& reader, Item& item) {
  using detail::assign;
  using detail::read_optional;
  const auto text = [&] { return reader.read_string(); };
  const auto path = [&] { return reader.read_path(); };
  const auto i64 = [&] { return reader.read_i64(); };
  const auto u64 = [&] { return reader.read_u64(); };
  const auto content = [&] { return read_content_metadata(reader); };
  // Shares the key and required tables with read_item_view(), so a field added here needs the same
  // case number there.
  Status s = detail::read_struct(reader, "struct Item", kItemKeys, kItemRequired, [&](std::size_t field) -> Status {
    switch (field) {
      case 0: return assign(reader.read_string(), item.id);
      case 1: return assign(read_item_kind(reader), item.kind);
      case 2: return assign(reader.read_string(), item.source);
      case 3: return assign(reader.read_path(), item.root);
      case 4: return assign(reader.read_path(), item.path);
      case 5: return assign(reader.read_string(), item.name);
      case 6: return assign(reader.read_string(), item.folder);
      case 7: return read_optional(reader, item.game_dir, path);
      case 8: return assign(reader.read_string(), item.ownership);
      case 9: return read_optional(reader, item.version_id, text);
      case 10: return read_optional(reader, item.game_version, text);
      case 11: return read_optional(reader, item.loader, text);
      case 12: return read_optional(reader, item.size, u64);
      case 13: return assign(reader.read_bool(), item.size_complete);
      case 14: return read_optional(reader, item.modified_ms, i64);
      case 15: return read_optional(reader, item.last_played_ms, i64);
      case 16: return assign(reader.read_string(), item.metadata_status);
      case 17: return read_optional(reader, item.icon, path);
      case 18: return read_optional(reader, item.preview_modified_ms, i64);
      case 19: return assign(reader.read_bool(), item.available);
      case 20: return read_optional(reader, item.content, content);
      case 21: return assign(reader.read_bool(), item.favorite);
      case 22: return assign(detail::read_string_list(reader), item.tags);
      default: return read_optional(reader, item.last_opened_ms, i64);
    }
  });
  return s;
}

// ---- writing ----

void write_optional_text_field(JsonWriter& writer, std::string_view key, const std::optional<std::string>& value) {
  writer.key(key);
  if (value) {
    writer.string(*value);
  } else {
    writer.null();
  }
}

// Paths can fail to be written where plain text does not, hence the Status. It may be ignored if
// finish() is checked later, as write_item() does.
Status write_path_field(JsonWriter& writer, std::string_view key, const std::filesystem::path& value) {
  writer.key(key);
  return writer.path(value);
}

Status write_optional_path_field(JsonWriter& writer, std::string_view key,
                                 const std::optional<std::filesystem::path>& value) {
  writer.key(key);
  if (!value) {
    writer.null();
    // A null cannot fail by itself; this passes on the state of the writer, including an error
    // from an earlier field.
    return writer.status();
  }
  return writer.path(*value);
}

void write_optional_i64_field(JsonWriter& writer, std::string_view key, std::optional<int64_t> value) {
  writer.key(key);
  if (value) {
    writer.i64(*value);
  } else {
    writer.null();
  }
}

void write_bool_field(JsonWriter& writer, std::string_view key, bool value) {
  writer.key(key);
  writer.boolean(value);
}

// Uses the JSON spelling from kKindNames, the one read_item_kind() accepts, and not the index
// text.
void write_item_kind_field(JsonWriter& writer, ItemKind kind) {
  writer.key("kind");
  writer.string(item_kind_name(kind));
}

// An empty list becomes an empty array rather than null.
void write_tags_field(JsonWriter& writer, const std::vector<std::string>& tags) {
  writer.key("tags");
  writer.begin_array();
  for (const auto& tag : tags) writer.string(tag);
  writer.end_array();
}

namespace {
void write_string_list(JsonWriter& writer, std::string_view key, const std::vector<std::string>& values) {
  writer.key(key);
  writer.begin_array();
  for (const auto& value : values) writer.string(value);
  writer.end_array();
}
}  // namespace

// Absent content becomes null, which read_optional takes back as no value. Present content is a
// full object with every key of kContentKeys, so the required lists are there when it is read
// again.
void write_content_field(JsonWriter& writer, const std::optional<ContentMetadata>& content) {
  writer.key("content");
  if (!content) {
    writer.null();
    return;
  }
  writer.begin_object();
  write_optional_text_field(writer, "description", content->description);
  write_optional_text_field(writer, "declared_id", content->declared_id);
  write_optional_text_field(writer, "declared_version", content->declared_version);
  write_string_list(writer, "authors", content->authors);
  write_string_list(writer, "loaders", content->loaders);
  write_string_list(writer, "compatibility", content->compatibility);
  write_optional_text_field(writer, "preview_entry", content->preview_entry);
  writer.end_object();
}

// Writes every key of kItemKeys in table order, so the text can be read back by read_item(). Tags,
// the favorite flag and the last-opened time of the item passed in are not stored, and come back
// as false, empty and absent.
Result<std::string> write_item(const Item& item) {
  JsonWriter w(JsonWriter::Style::Compact);
  w.begin_object();
  w.key("id");
  w.string(item.id);
  write_item_kind_field(w, item.kind);
  w.key("source");
  w.string(item.source);
  // Path errors stick in the writer; the first one is returned by finish().
  (void)write_path_field(w, "root", item.root);
  (void)write_path_field(w, "path", item.path);
  w.key("name");
  w.string(item.name);
  w.key("folder");
  w.string(item.folder);
  (void)write_optional_path_field(w, "game_dir", item.game_dir);
  w.key("ownership");
  w.string(item.ownership);
  write_optional_text_field(w, "version_id", item.version_id);
  write_optional_text_field(w, "game_version", item.game_version);
  write_optional_text_field(w, "loader", item.loader);
  // Written out here because write_optional_i64_field() takes a signed value, and a size above
  // 9223372036854775807 would not fit.
  w.key("size");
  if (item.size) {
    w.u64(*item.size);
  } else {
    w.null();
  }
  write_bool_field(w, "size_complete", item.size_complete);
  write_optional_i64_field(w, "modified_ms", item.modified_ms);
  write_optional_i64_field(w, "last_played_ms", item.last_played_ms);
  w.key("metadata_status");
  w.string(item.metadata_status);
  (void)write_optional_path_field(w, "icon", item.icon);
  write_optional_i64_field(w, "preview_modified_ms", item.preview_modified_ms);
  write_bool_field(w, "available", item.available);
  write_content_field(w, item.content);
  // The annotations hold the real values of these three.
  write_bool_field(w, "favorite", false);
  write_tags_field(w, {});
  write_optional_i64_field(w, "last_opened_ms", std::nullopt);
  w.end_object();
  // finish() has to come before take(): it reports path errors ignored above, so text from a
  // failed write is never returned.
  if (Status s = w.finish(); !s) return s.error();
  return w.take();
}

}  // namespace larkspan::records
