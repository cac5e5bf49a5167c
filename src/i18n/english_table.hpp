#pragma once
// The English table: Chinese message key -> English text, read from the JSON document built into the program.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/error.hpp"

namespace larkspan::i18n {

class EnglishTable {
 public:
  struct Entry {
    std::string key;
    std::string english;
  };

  // The English text of exactly `key` (byte for byte), or null.
  const std::string* find(std::string_view key) const;
  // Sets the English text of `key`: replaces an entry's text, or adds the entry at the end.
  void put(std::string key, std::string english);
  // All entries in the document's order.
  const std::vector<Entry>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }

 private:
  friend Result<EnglishTable> parse_table(std::string_view document);

  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;
};

// Reads a table document: one JSON object whose values are all strings, with nothing but white space
// after it. Fails with "内置翻译词典格式错误" and the reader's description as its cause.
Result<EnglishTable> parse_table(std::string_view document);

// The table read from the document built into the program; a faulty document ends the program.
EnglishTable load_table();

// The bytes of the document built into the program.
std::string_view embedded_table_document();

}  // namespace larkspan::i18n
