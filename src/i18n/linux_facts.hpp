#pragma once
// Texts of the interface that state a Windows fact (Explorer, the Windows Recycle Bin, LocalAppData),
// with what the program shows on Linux instead, in Chinese and in English. The keys stay exactly as the
// program writes them; only what is shown changes.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/error.hpp"

namespace larkspan::i18n {

class LinuxFacts {
 public:
  struct Fact {
    std::string key;
    std::string chinese;
    std::string english;
  };

  // The Linux texts of exactly `key`, or null.
  const Fact* find(std::string_view key) const;
  // All facts in the document's order.
  const std::vector<Fact>& facts() const { return facts_; }

 private:
  friend Result<LinuxFacts> parse_linux_facts(std::string_view document);
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::vector<Fact> facts_;
  std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;
};

// Reads the document: one JSON object whose values are each an array of two strings, the Chinese and
// the English text. Fails with "内置翻译词典格式错误" and the reason as its cause.
Result<LinuxFacts> parse_linux_facts(std::string_view document);

// The facts of the document built into the program, read once; a faulty document ends the program.
const LinuxFacts& linux_facts();

// `text` as Chinese shows it on Linux: a fact's Chinese text for its key, else each line so, else
// unchanged.
std::string chinese_for_linux(std::string_view text);

// The bytes of the document built into the program.
std::string_view embedded_linux_document();

}  // namespace larkspan::i18n
