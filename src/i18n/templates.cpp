#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "i18n/i18n.hpp"

namespace larkspan::i18n {
namespace {

// Placeholder names whose values are texts of the program themselves (errors, ownership labels,
// messages and other parts of an assembled text), translated on their own.
bool translates_value(std::string_view placeholder) {
  std::string_view inner = placeholder.substr(1, placeholder.size() - 2);
  std::string_view name = inner.substr(0, inner.find(':'));
  return name == "e" || name == "error" || name == "ownership" || name == "message" || name == "text";
}

// A placeholder whose value is a list of names joined with "、", shown joined with ", ".
bool joins_list(std::string_view placeholder) { return placeholder == "{list}"; }

}  // namespace

const Regex& placeholder_regex() {
  static const Regex regex = [] {
    Result<Regex> compiled = Regex::compile(R"(\{[^{}]*\})");
    if (!compiled) {
      std::fprintf(stderr, "%s\n", compiled.error().chain().c_str());
      std::abort();
    }
    return std::move(compiled).value();
  }();
  return regex;
}

Result<std::vector<Template>> prepare_templates(const EnglishTable& table) {
  const Regex& placeholder = placeholder_regex();
  std::vector<Template> list;
  for (const EnglishTable::Entry& entry : table.entries()) {
    const std::string& key = entry.key;
    std::string pattern = "(?s)^";
    std::vector<bool> flags;
    std::vector<bool> lists;
    std::uint64_t literal_len = 0;
    std::size_t done = 0;
    while (auto found = placeholder.find(key, done)) {
      auto [begin, end] = *found;
      std::string_view literal = std::string_view(key).substr(done, begin - done);
      pattern += escape_literal(literal);
      pattern += "(.*?)";
      flags.push_back(translates_value(std::string_view(key).substr(begin, end - begin)));
      lists.push_back(joins_list(std::string_view(key).substr(begin, end - begin)));
      literal_len += literal.size();
      done = end;
    }
    if (flags.empty()) continue;
    std::string_view rest = std::string_view(key).substr(done);
    pattern += escape_literal(rest);
    pattern += '$';
    literal_len += rest.size();

    Result<Regex> compiled = Regex::compile(pattern);
    if (!compiled) return compiled.error().context("translation template does not compile: " + key);
    // A "{text}" value (a word of the program) in a template of one part stands for one part too.
    const bool one_part = key.find("；") == std::string::npos && key.find("{text}") != std::string::npos;
    list.push_back(Template{entry.english, std::move(flags), std::move(lists), one_part, std::move(compiled).value(),
                            literal_len});
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const Template& a, const Template& b) { return a.literal_len > b.literal_len; });
  return list;
}

namespace {

// A count placeholder of an English text names what it counts in both numbers, "{|file|files}": it shows
// the count, a space and the first form when the count is 1, else the second. Null for any other
// placeholder.
std::optional<std::pair<std::string_view, std::string_view>> counted_forms(std::string_view placeholder) {
  const std::string_view inner = placeholder.substr(1, placeholder.size() - 2);
  const std::size_t first = inner.find('|');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = inner.find('|', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  return std::pair{inner.substr(first + 1, second - first - 1), inner.substr(second + 1)};
}

}  // namespace

std::string fill(std::string_view text, const std::vector<std::string>& values) {
  const Regex& placeholder = placeholder_regex();
  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;
  std::size_t index = 0;
  while (auto found = placeholder.find(text, done)) {
    out += text.substr(done, found->first - done);
    if (index < values.size()) {
      out += values[index];
      if (auto forms = counted_forms(text.substr(found->first, found->second - found->first))) {
        out += ' ';
        out += values[index] == "1" ? forms->first : forms->second;
      }
    }
    ++index;
    done = found->second;
  }
  out += text.substr(done);
  return out;
}

std::string fill(std::string_view text, std::initializer_list<std::string_view> values) {
  return fill(text, std::vector<std::string>(values.begin(), values.end()));
}

}  // namespace larkspan::i18n
