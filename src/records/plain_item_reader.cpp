/*
 * Reads one item record by comparing the text with the expected layout piece by piece.
 * read_plain_item_view drives a PlainReader through one long && chain; its cursor only moves
 * forward, and the first piece that differs ends the attempt with a plain false. Nothing is
 * rewound, since the caller then starts again with the general reader. Strings come out as views
 * into the JSON text, so that text must outlive the ItemView, while the ContentMetadata gets its
 * own copies.
 */
#include "records/plain_item_reader.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/json_reader.hpp"
#include "records/utf8.hpp"

namespace larkspan::records {

namespace {

class PlainReader {
 public:
  explicit PlainReader(std::string_view text) : text_(text) {}

  // substr stops at the end of the text, so a text that is too short just compares unequal. On a
  // mismatch at_ stays put, which lets callers try null first and then another form at the same
  // place.
  bool take(std::string_view expected) {
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }

  // The key with its quotes and colon, after the comma of every key but the first.
  bool key(std::string_view quoted_key_and_colon) { return (at_ == 1 || take(",")) && take(quoted_key_and_colon); }

  bool string(std::string_view& out) {
    if (!take("\"")) return false;
    bool high = false;
    const std::size_t end = plain_run_end(text_, at_, high);
    // The run has to stop at the closing quote; whatever else stops it, or a text that ends first,
    // is refused here.
    if (end >= text_.size() || text_[end] != '"') return false;
    const std::string_view body = text_.substr(at_, end - at_);
    // The UTF-8 check is a second pass over the body, so it is made only when the run set high.
    if (high && !is_valid_utf8(body)) return false;
    out = body;
    at_ = end + 1;
    return true;
  }

  bool optional_string(std::optional<std::string_view>& out) {
    if (take("null")) {
      out.reset();
      return true;
    }
    std::string_view text;
    if (!string(text)) return false;
    out = text;
    return true;
  }

  // Digits only, no leading zero before another digit, at most 18 of them (always within range);
  // anything else (a sign, a fraction, an exponent) is left to the general reader.
  bool number(uint64_t& out) {
    const std::size_t start = at_;
    uint64_t value = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      value = value * 10 + static_cast<uint64_t>(text_[at_] - '0');
      ++at_;
    }
    // Counting digits also covers wrap-around: a 20-digit number may have wrapped in the loop, but
    // it is refused for its length. A lone 0 passes, 07 does not.
    const std::size_t digits = at_ - start;
    if (digits == 0 || digits > 18 || (digits > 1 && text_[start] == '0')) return false;
    if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) return false;
    out = value;
    return true;
  }

  template <class Number>
  bool optional_number(std::optional<Number>& out) {
    if (take("null")) {
      out.reset();
      return true;
    }
    uint64_t value = 0;
    if (!number(value)) return false;
    // At most 18 digits means at most 999999999999999999, which fits int64_t as well as uint64_t.
    out = static_cast<Number>(value);
    return true;
  }

  bool boolean(bool& out) {
    if (take("true")) {
      out = true;
      return true;
    }
    if (take("false")) {
      out = false;
      return true;
    }
    return false;
  }

  bool owned_string(std::optional<std::string>& out) {
    std::optional<std::string_view> text;
    if (!optional_string(text)) return false;
    if (text) out.emplace(*text);
    return true;
  }

  bool string_list(std::vector<std::string>& out) {
    if (!take("[")) return false;
    // Needed for the empty list, as the loop below expects a string first and another after each
    // comma, so ["a",] is refused.
    if (take("]")) return true;
    do {
      std::string_view text;
      if (!string(text)) return false;
      out.emplace_back(text);
    } while (take(","));
    return take("]");
  }

  // The content metadata, null or with its seven keys in order; its preview entry is also viewed.
  bool content(std::optional<ContentMetadata>& out, std::optional<std::string_view>& preview_entry) {
    if (take("null")) return true;
    ContentMetadata& m = out.emplace();
    const auto next = [&](std::string_view key) { return take(",") && take(key); };
    const bool read = take("{\"description\":") && owned_string(m.description) && next("\"declared_id\":") &&
                      owned_string(m.declared_id) && next("\"declared_version\":") && owned_string(m.declared_version) &&
                      next("\"authors\":") && string_list(m.authors) && next("\"loaders\":") &&
                      string_list(m.loaders) && next("\"compatibility\":") && string_list(m.compatibility) &&
                      next("\"preview_entry\":") && optional_string(preview_entry) && take("}");
    if (read && preview_entry) m.preview_entry.emplace(*preview_entry);
    return read;
  }

  bool at_end() const { return at_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

bool read_plain_item_view(std::string_view json, ItemView& view, std::optional<ContentMetadata>& content) {
  PlainReader r(json);
  std::string_view kind;
  std::optional<std::string_view> preview_entry;
  // The argument may still hold metadata from an earlier call, and PlainReader::content does not
  // clear it on null.
  content.reset();
  bool stored_favorite = false;
  std::optional<int64_t> stored_last_opened;
  // The opening brace must be taken first: key() goes without a comma only while the cursor is at
  // 1. The tags are matched as a literal empty list, so a record with a tag fails here. at_end
  // refuses text after the closing brace.
  const bool read = r.take("{") && r.key("\"id\":") && r.string(view.id) && r.key("\"kind\":") && r.string(kind) &&
                    r.key("\"source\":") && r.string(view.source) && r.key("\"root\":") && r.string(view.root) &&
                    r.key("\"path\":") && r.string(view.path) && r.key("\"name\":") && r.string(view.name) &&
                    r.key("\"folder\":") && r.string(view.folder) && r.key("\"game_dir\":") &&
                    r.optional_string(view.game_dir) && r.key("\"ownership\":") && r.string(view.ownership) &&
                    r.key("\"version_id\":") && r.optional_string(view.version_id) && r.key("\"game_version\":") &&
                    r.optional_string(view.game_version) && r.key("\"loader\":") && r.optional_string(view.loader) &&
                    r.key("\"size\":") && r.optional_number(view.size) && r.key("\"size_complete\":") &&
                    r.boolean(view.size_complete) && r.key("\"modified_ms\":") && r.optional_number(view.modified_ms) &&
                    r.key("\"last_played_ms\":") && r.optional_number(view.last_played_ms) &&
                    r.key("\"metadata_status\":") && r.string(view.metadata_status) && r.key("\"icon\":") &&
                    r.optional_string(view.icon) && r.key("\"preview_modified_ms\":") &&
                    r.optional_number(view.preview_modified_ms) && r.key("\"available\":") &&
                    r.boolean(view.available) && r.key("\"content\":") && r.content(content, preview_entry) &&
                    r.key("\"favorite\":") && r.boolean(stored_favorite) && r.key("\"tags\":[]") &&
                    r.key("\"last_opened_ms\":") && r.optional_number(stored_last_opened) && r.take("}") && r.at_end();
  if (!read) return false;
  // The kind is read as text and matched last; an unknown name also gives false, which leaves the
  // error to the general reader.
  const Result<ItemKind> known = match_item_kind_name(kind);
  if (!known) return false;
  view.kind = *known;
  // As read_item_view leaves them; the stored favourite and last opened time are read only to check
  // them, the annotations hold the real ones.
  view.has_content = content.has_value();
  view.preview_entry = preview_entry;
  view.favorite = stored_favorite;
  view.last_opened_ms = stored_last_opened;
  return true;
}

}  // namespace larkspan::records
