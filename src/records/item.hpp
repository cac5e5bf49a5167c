#pragma once
// The record of one indexed thing (world, version, instance, pack or mod) and its JSON form.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/error.hpp"
#include "records/json_reader.hpp"
#include "records/json_writer.hpp"

namespace larkspan::records {

// Values 0 to 6 are also the kind codes of the list query.
enum class ItemKind : uint8_t {
  World = 0,
  Version = 1,
  Instance = 2,
  ResourcePack = 3,
  Mod = 4,
  ShaderPack = 5,
  DataPack = 6
};

inline constexpr std::array<ItemKind, 7> kItemKinds = {ItemKind::World,        ItemKind::Version, ItemKind::Instance,
                                                       ItemKind::ResourcePack, ItemKind::Mod,     ItemKind::ShaderPack,
                                                       ItemKind::DataPack};

// The variant name the JSON forms hold: "World", "ResourcePack", ...
std::string_view item_kind_name(ItemKind kind);
// The text the index stores, item ids begin with and the kind filter passes: "world", "resource_pack", ...
std::string_view item_kind_index_text(ItemKind kind);
// The kind whose index text this is exactly, else nothing.
std::optional<ItemKind> item_kind_from_index_text(std::string_view text);
// The kind with this code (0 to 6), else nothing.
std::optional<ItemKind> item_kind_from_code(int code);

// What a pack or mod declares about itself.
struct ContentMetadata {
  std::optional<std::string> description;
  std::optional<std::string> declared_id;
  std::optional<std::string> declared_version;
  std::vector<std::string> authors;
  std::vector<std::string> loaders;
  std::vector<std::string> compatibility;
  // Relative name of the preview image: an archive entry, or a file inside a folder item.
  std::optional<std::string> preview_entry;

  bool operator==(const ContentMetadata&) const = default;
};

struct Item {
  std::string id;  // index text of the kind, ":", comparison key of `path`
  ItemKind kind = ItemKind::World;
  std::string source;  // comparison key of the registered source
  std::filesystem::path root;
  std::filesystem::path path;
  std::string name;
  std::string folder;
  std::optional<std::filesystem::path> game_dir;
  std::string ownership;
  std::optional<std::string> version_id;
  std::optional<std::string> game_version;
  std::optional<std::string> loader;
  std::optional<uint64_t> size;  // absent = not measured
  bool size_complete = false;    // false = `size` is a lower bound
  std::optional<int64_t> modified_ms;
  std::optional<int64_t> last_played_ms;
  std::string metadata_status;
  std::optional<std::filesystem::path> icon;
  std::optional<int64_t> preview_modified_ms;
  bool available = true;  // false while the source is offline (a cached row)
  std::optional<ContentMetadata> content;
  // Kept in the annotations; the stored JSON always holds false, [] and null.
  bool favorite = false;
  std::vector<std::string> tags;
  std::optional<int64_t> last_opened_ms;

  bool operator==(const Item&) const = default;
};

// The fields of an item as views into texts held elsewhere (a list, a JSON text, an Item). Paths are
// their native text.
struct ItemView {
  std::string_view id;
  ItemKind kind = ItemKind::World;
  std::string_view source;
  std::string_view root;
  std::string_view path;
  std::string_view name;
  std::string_view folder;
  std::optional<std::string_view> game_dir;
  std::string_view ownership;
  std::optional<std::string_view> version_id;
  std::optional<std::string_view> game_version;
  std::optional<std::string_view> loader;
  std::optional<uint64_t> size;
  bool size_complete = false;
  std::optional<int64_t> modified_ms;
  std::optional<int64_t> last_played_ms;
  std::string_view metadata_status;
  std::optional<std::string_view> icon;
  std::optional<int64_t> preview_modified_ms;
  bool available = true;
  bool has_content = false;
  std::optional<std::string_view> preview_entry;  // of the content metadata
  bool favorite = false;
  std::optional<int64_t> last_opened_ms;

  // The views of an Item's own fields (valid while the Item lives unchanged).
  static ItemView of(const Item& item);
  // An Item holding copies of the viewed fields; with content, only its preview entry (the rest of
  // the content metadata and the tags are not in a view).
  Item to_item() const;
};

// Holds the texts of strings with escapes for views read from JSON, until reset.
class TextSpill {
 public:
  std::string& next();
  void reset() { used_ = 0; }

 private:
  std::vector<std::unique_ptr<std::string>> texts_;
  std::size_t used_ = 0;
};

// ---- reading (every error carries the reader's position) ----

// Reads an Item from the value at the reader's position. The caller checks what follows (finish()).
Result<Item> read_item(JsonReader& reader);
// The same, into a default-constructed Item in place (no move of the finished record); on failure
// `item` holds what was read so far.
Status read_item_into(JsonReader& reader, Item& item);
// Reads an Item as read_item_into does, without copying its texts: `view` points into the reader's text or
// into `spill`. Its content metadata and tags are read whole into `content` and `tags`; `view` says
// whether there is content and holds its preview entry.
Status read_item_view(JsonReader& reader, ItemView& view, std::optional<ContentMetadata>& content,
                      std::vector<std::string>& tags, TextSpill& spill);
// Reads the object under `content` (the caller handles null).
Result<ContentMetadata> read_content_metadata(JsonReader& reader);
// Reads an ItemKind from its variant name in a JSON string.
Result<ItemKind> read_item_kind(JsonReader& reader);
// The same reader; the reader works on bytes already, so this is only the name the unit and manifest
// readers use.
inline Result<ItemKind> read_item_kind_bytes(JsonReader& reader) { return read_item_kind(reader); }
// Maps a variant name (exact, case-sensitive) to its kind; otherwise "unknown variant `{}`, expected one of ..."
// without a position (the reader adds it).
Result<ItemKind> match_item_kind_name(std::string_view name);
// Reads `true` or `false`.
Result<bool> read_bool(JsonReader& reader);

// ---- writing ----

// One compact JSON object with the 24 keys in declaration order; `favorite`, `tags` and `last_opened_ms`
// are always written false, [] and null. Fails only for a path that is not valid UTF-8.
Result<std::string> write_item(const Item& item);

// Member writers for an open object of a JsonWriter (either style): separator, key, value.
void write_optional_text_field(JsonWriter& writer, std::string_view key, const std::optional<std::string>& value);
Status write_path_field(JsonWriter& writer, std::string_view key, const std::filesystem::path& value);
Status write_optional_path_field(JsonWriter& writer, std::string_view key,
                                 const std::optional<std::filesystem::path>& value);
void write_optional_i64_field(JsonWriter& writer, std::string_view key, std::optional<int64_t> value);
void write_bool_field(JsonWriter& writer, std::string_view key, bool value);
// Always under the key "kind".
void write_item_kind_field(JsonWriter& writer, ItemKind kind);
// Always under the key "tags".
void write_tags_field(JsonWriter& writer, const std::vector<std::string>& tags);
// Always under the key "content".
void write_content_field(JsonWriter& writer, const std::optional<ContentMetadata>& content);

}  // namespace larkspan::records
