/*
 * Turns a flat JSON object into an ordered list of entries and a hash index from key to position.
 * parse_table streams the document through TableReader, which stops at the first value of a wrong
 * type, and then builds the index; load_table does this for the built-in document and aborts on
 * failure. Lookups and updates go through the index, so the list and the index must change
 * together, and an entry keeps its position once added.
 */
#include "i18n/english_table.hpp"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace larkspan::i18n {
namespace {

constexpr const char* kFormatError = "内置翻译词典格式错误";

// Accepts exactly one flat object of string members, in document order; anything else stops the parse.
class TableReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::vector<EnglishTable::Entry> entries;
  std::string problem;

  bool null() override { return refuse("null"); }
  bool boolean(bool) override { return refuse("a boolean"); }
  bool number_integer(number_integer_t) override { return refuse("a number"); }
  bool number_unsigned(number_unsigned_t) override { return refuse("a number"); }
  bool number_float(number_float_t, const string_t&) override { return refuse("a number"); }
  bool binary(binary_t&) override { return refuse("binary data"); }
  bool string(string_t& value) override {
    // A string is accepted only as the value of a member, inside the object and after its key. A
    // document that is just a string is refused here at depth 0.
    if (depth_ != 1 || !pending_key_) return refuse("a string");
    entries.push_back({std::move(key_), std::move(value)});
    pending_key_ = false;
    return true;
  }
  bool start_object(std::size_t) override {
    if (depth_ != 0) return refuse("an object");
    depth_ = 1;
    return true;
  }
  bool key(string_t& value) override {
    key_ = std::move(value);
    pending_key_ = true;
    return true;
  }
  bool end_object() override {
    depth_ = 2;  // the one object is complete; any further value is refused
    return true;
  }
  bool start_array(std::size_t) override { return refuse("an array"); }
  bool end_array() override { return refuse("an array"); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    problem = error.what();
    return false;
  }

 private:
  bool refuse(const char* what) {
    // The wording depends on the depth: {"a": 1} gives "invalid type: a number, expected a
    // string", while [] gives "invalid type: an array, expected an object".
    problem = depth_ == 1 ? std::string("invalid type: ") + what + ", expected a string"
                          : std::string("invalid type: ") + what + ", expected an object";
    return false;
  }

  // 0 before the object, 1 inside it, 2 after it. An object is accepted only at 0, which rules out
  // nested ones.
  int depth_ = 0;
  bool pending_key_ = false;
  std::string key_;
};

}  // namespace

// The pointer leads into entries_, so a later put() that adds an entry can leave it dangling when
// the vector grows.
const std::string* EnglishTable::find(std::string_view key) const {
  auto found = index_.find(key);
  return found == index_.end() ? nullptr : &entries_[found->second].english;
}

void EnglishTable::put(std::string key, std::string english) {
  auto found = index_.find(key);
  if (found != index_.end()) {
    entries_[found->second].english = std::move(english);
    return;
  }
  // The index copies the key and takes the current size as the position of the coming entry, so
  // this must run before the key is moved and the entry appended.
  index_.emplace(key, entries_.size());
  entries_.push_back({std::move(key), std::move(english)});
}

Result<EnglishTable> parse_table(std::string_view document) {
  TableReader reader;
  bool ok = nlohmann::json::sax_parse(document.begin(), document.end(), &reader, nlohmann::json::input_format_t::json,
                                      /*strict=*/true);
  if (!ok) {
    if (reader.problem.empty()) reader.problem = "unreadable document";
    return Error(kFormatError, Error(reader.problem));
  }
  EnglishTable table;
  table.index_.reserve(reader.entries.size());
  for (std::size_t i = 0; i < reader.entries.size(); ++i) {
    // The parser passes repeated keys on as separate members, so they are noticed only here:
    // {"a":"x","a":"y"} fails instead of keeping either text.
    if (!table.index_.emplace(reader.entries[i].key, i).second) {
      return Error(kFormatError, Error("duplicate key \"" + reader.entries[i].key + "\""));
    }
  }
  // Moving the whole vector keeps its order, so the positions just indexed remain valid.
  table.entries_ = std::move(reader.entries);
  return table;
}

EnglishTable load_table() {
  Result<EnglishTable> table = parse_table(embedded_table_document());
  if (!table) {
    std::fprintf(stderr, "%s\n", table.error().chain().c_str());
    std::abort();
  }
  return std::move(table).value();
}

}  // namespace larkspan::i18n
