#include <cstdio>
#include <cstdlib>

#include "i18n/i18n.hpp"
#include "i18n/linux_facts.hpp"
#include "i18n/reader_wording.hpp"

namespace larkspan::i18n {
namespace {

// Each nested translation works on a strictly shorter text, so this only stops a hostile text built from
// one template repeated thousands of times from exhausting the stack; deeper values stay as they are.
constexpr int kMaxNesting = 64;

std::string translate_english(std::string_view text, int depth);

std::string translate_pieces(std::string_view text, int depth) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (true) {
    std::size_t feed = text.find('\n', start);
    out += translate_english(text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start),
                             depth + 1);
    if (feed == std::string_view::npos) break;
    out += '\n';
    start = feed + 1;
  }
  return out;
}

std::string apply_template(const Template& tpl, const std::vector<std::string_view>& captures, int depth) {
  std::vector<std::string> values;
  values.reserve(captures.size());
  for (std::size_t i = 0; i < captures.size(); ++i) {
    bool flagged = i < tpl.translate_flags.size() && tpl.translate_flags[i];
    values.push_back(flagged ? translate_english(captures[i], depth + 1) : std::string(captures[i]));
  }
  return fill(tpl.english_text, values);
}

std::string translate_english(std::string_view text, int depth) {
  if (depth > kMaxNesting) return std::string(text);
  if (const std::string* english = english_table().find(text)) return *english;
  for (const Template& tpl : template_list()) {
    if (auto captures = tpl.pattern.match(text)) return apply_template(tpl, *captures, depth);
  }
  if (text.find('\n') != std::string_view::npos) return translate_pieces(text, depth);
  return std::string(text);
}

}  // namespace

const EnglishTable& english_table() {
  static const EnglishTable table = [] {
    EnglishTable loaded = load_table();
    // What Linux shows for the texts that state a Windows fact.
    for (const LinuxFacts::Fact& fact : linux_facts().facts()) loaded.put(fact.key, fact.english);
    return loaded;
  }();
  return table;
}

const std::vector<Template>& template_list() {
  static const std::vector<Template> list = [] {
    Result<std::vector<Template>> built = prepare_templates(english_table());
    if (!built) {
      std::fprintf(stderr, "%s\n", built.error().chain().c_str());
      std::abort();
    }
    return std::move(built).value();
  }();
  return list;
}

std::string translate(std::string_view text, bool english) {
  if (!english) return chinese_reader_wording(chinese_for_linux(text));
  return translate_english(text, 0);
}

std::string translate_lines(std::string_view text) { return translate_pieces(text, 0); }

void preload() {
  linux_facts();
  english_table();
  template_list();
}

}  // namespace larkspan::i18n
