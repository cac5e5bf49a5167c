/*
 * Turns a JSON document of keyed text pairs into a table once, then uses it to swap keys for their
 * Chinese texts. The facts stay in a vector in document order, while a hash index maps each key to
 * its position there. Later calls share the table through a function-local static. A text is tried
 * as a whole key first; failing that, each of its lines is tried as a key and then scanned for
 * keys followed by a cause.
 */
#include "i18n/linux_facts.hpp"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace larkspan::i18n {

namespace {

constexpr const char* kFormatError = "内置翻译词典格式错误";

// A fact's key shown as an error with its cause after it ("key: cause"), anywhere in `text`, reads as
// the fact's Chinese text.
std::string with_causes_for_linux(const LinuxFacts& facts, std::string text) {
  for (const LinuxFacts::Fact& fact : facts.facts()) {
    const std::string with_cause = fact.key + ": ";
    // Only the key is replaced, so the search resumes past the Chinese text and the two bytes of
    // ": ". A Chinese text that contains its own key is therefore not replaced again.
    for (std::size_t at = text.find(with_cause); at != std::string::npos;
         at = text.find(with_cause, at + fact.chinese.size() + 2)) {
      text.replace(at, fact.key.size(), fact.chinese);
    }
  }
  return text;
}

std::string chinese_piece(const LinuxFacts& facts, std::string_view piece) {
  if (const LinuxFacts::Fact* fact = facts.find(piece)) return fact->chinese;
  return with_causes_for_linux(facts, std::string(piece));
}

}  // namespace

const LinuxFacts::Fact* LinuxFacts::find(std::string_view key) const {
  auto found = index_.find(key);
  return found == index_.end() ? nullptr : &facts_[found->second];
}

Result<LinuxFacts> parse_linux_facts(std::string_view document) {
  // With exceptions off, a syntax error yields a discarded value, which the next check reports as
  // an ordinary error. The ordered JSON type keeps the document's key order for facts().
  const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(document, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return Error(kFormatError, Error("expected one JSON object"));
  LinuxFacts table;
  for (const auto& [key, texts] : parsed.items()) {
    if (!texts.is_array() || texts.size() != 2 || !texts[0].is_string() || !texts[1].is_string()) {
      return Error(kFormatError, Error("expected [Chinese, English] for \"" + key + "\""));
    }
    table.facts_.push_back({key, texts[0].get<std::string>(), texts[1].get<std::string>()});
  }
  for (std::size_t i = 0; i < table.facts_.size(); ++i) table.index_.emplace(table.facts_[i].key, i);
  return table;
}

const LinuxFacts& linux_facts() {
  static const LinuxFacts facts = [] {
    Result<LinuxFacts> parsed = parse_linux_facts(embedded_linux_document());
    if (!parsed) {
      std::fprintf(stderr, "%s\n", parsed.error().chain().c_str());
      std::abort();
    }
    return std::move(parsed).value();
  }();
  return facts;
}

std::string chinese_for_linux(std::string_view text) {
  const LinuxFacts& facts = linux_facts();
  if (const LinuxFacts::Fact* fact = facts.find(text)) return fact->chinese;
  if (text.find('\n') == std::string_view::npos) return with_causes_for_linux(facts, std::string(text));
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = text.find('\n', start);
    // A text ending in a line feed yields one last empty piece, so the output keeps as many line
    // breaks as the input.
    out += chinese_piece(facts,
                         text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start));
    if (feed == std::string_view::npos) break;
    out += '\n';
    start = feed + 1;
  }
  return out;
}

}  // namespace larkspan::i18n
