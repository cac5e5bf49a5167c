#include <cstdio>
#include <cstdlib>
#include <optional>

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

// The program joins the parts of some texts with these: a capture of a name or path that holds one
// of them has most likely swallowed a further part of the text.
constexpr std::string_view kChineseJoiner = "；";
constexpr std::string_view kEnglishJoiner = "; ";
constexpr std::string_view kDotJoiner = " · ";
constexpr std::string_view kListJoiner = "、";
constexpr std::string_view kEnglishListJoiner = ", ";

// Parts beyond this many are translated one by one, never grouped, so that a hostile text made of
// thousands of parts costs no more than its length.
constexpr std::size_t kMaxGroupedParts = 12;

std::vector<std::string_view> split(std::string_view text, std::string_view joiner) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(joiner, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + joiner.size();
  }
  return parts;
}

std::string apply_template(const Template& tpl, const std::vector<std::string_view>& captures, int depth) {
  std::vector<std::string> values;
  values.reserve(captures.size());
  for (std::size_t i = 0; i < captures.size(); ++i) {
    bool flagged = i < tpl.translate_flags.size() && tpl.translate_flags[i];
    bool list = i < tpl.list_flags.size() && tpl.list_flags[i];
    if (list) {
      std::string joined;
      for (std::string_view entry : split(captures[i], kListJoiner)) {
        if (!joined.empty()) joined += kEnglishListJoiner;
        joined += entry;
      }
      values.push_back(std::move(joined));
    } else {
      values.push_back(flagged ? translate_english(captures[i], depth + 1) : std::string(captures[i]));
    }
  }
  return fill(tpl.english_text, values);
}

// How many joiners of the program the kept (untranslated) values of a match hold.
std::size_t swallowed_parts(const Template& tpl, const std::vector<std::string_view>& captures) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < captures.size(); ++i) {
    const bool kept = i >= tpl.translate_flags.size() || !tpl.translate_flags[i];
    // A translated value may hold parts of its own, except a "；" in a word of a one-part template.
    if (!kept) {
      if (tpl.one_part && captures[i].find(kChineseJoiner) != std::string_view::npos) ++count;
      continue;
    }
    for (std::string_view joiner : {kChineseJoiner, kDotJoiner}) {
      for (std::size_t at = captures[i].find(joiner); at != std::string_view::npos;
           at = captures[i].find(joiner, at + joiner.size())) {
        ++count;
      }
    }
  }
  return count;
}

struct TemplateMatch {
  const Template* tpl = nullptr;
  std::vector<std::string_view> captures;
  bool swallows = false;
};

// The first template whose kept values hold no joiner, else the match whose kept values hold the
// fewest (the first of them).
std::optional<TemplateMatch> match_template(std::string_view text) {
  std::optional<TemplateMatch> best;
  std::size_t best_count = 0;
  for (const Template& tpl : template_list()) {
    auto captures = tpl.pattern.match(text);
    if (!captures) continue;
    const std::size_t count = swallowed_parts(tpl, *captures);
    if (count == 0) return TemplateMatch{&tpl, std::move(*captures), false};
    if (!best || count < best_count) {
      best = TemplateMatch{&tpl, std::move(*captures), true};
      best_count = count;
    }
  }
  return best;
}

// The English of `text` when the table knows it as a whole: an exact key or a template.
// A template whose kept values swallow a joiner counts only when `loose`.
std::optional<std::string> translate_known(std::string_view text, int depth, bool loose = true) {
  if (const std::string* english = english_table().find(text)) return *english;
  auto found = match_template(text);
  if (found && (loose || !found->swallows)) return apply_template(*found->tpl, found->captures, depth);
  return std::nullopt;
}

std::optional<std::string> translate_with_causes(std::string_view text, int depth);

// A result line, "path：message", whose message the table knows as a whole (with or without a
// system's error after it): the path kept, the message translated.
std::optional<std::string> translate_result_line(std::string_view text, int depth) {
  static constexpr std::string_view kColon = "：";
  const std::size_t at = text.find(kColon);
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  if (text.substr(0, at).find(kChineseJoiner) != std::string_view::npos) return std::nullopt;
  const std::string_view message = text.substr(at + kColon.size());
  std::optional<std::string> english;
  english = translate_known(message, depth + 1, false);
  if (!english) english = translate_with_causes(message, depth + 1);
  if (!english) return std::nullopt;
  return std::string(text.substr(0, at)) + ": " + *english;
}

// A text joined from parts with "；": the longest run of parts the table knows, from the left, is
// translated as a whole (a key may hold the joiner itself, or begin with it), every other part on its
// own; the parts are joined again with "; ". Null when the table knows none of the parts.
std::optional<std::string> translate_joined(std::string_view text, int depth) {
  const std::vector<std::string_view> parts = split(text, kChineseJoiner);
  if (parts.size() < 2) return std::nullopt;
  const bool grouped = parts.size() <= kMaxGroupedParts;
  const auto run = [&](std::size_t from, std::size_t to) {
    std::string joined(parts[from]);
    for (std::size_t k = from + 1; k <= to; ++k) {
      joined += kChineseJoiner;
      joined += parts[k];
    }
    return joined;
  };
  std::string out;
  bool known_any = false;
  std::size_t i = 0;
  while (i < parts.size()) {
    std::size_t last = grouped ? parts.size() - 1 : i;
    if (i == 0 && last == parts.size() - 1 && last > 0) --last;  // the whole text is known already
    bool done = false;
    for (std::size_t j = last + 1; j-- > i && !done;) {
      const std::string group = run(i, j);
      if (i > 0) {
        if (auto english = translate_known(std::string(kChineseJoiner) + group, depth + 1, false)) {
          out += *english;
          done = true;
        }
      }
      if (!done) {
        if (auto english = translate_result_line(group, depth + 1)) {
          if (i > 0) out += kEnglishJoiner;
          out += *english;
          done = true;
        }
      }
      if (!done) {
        if (auto english = translate_known(group, depth + 1, false)) {
          if (i > 0) out += kEnglishJoiner;
          out += *english;
          done = true;
        }
      }
      if (done) {
        known_any = true;
        i = j + 1;
      }
    }
    if (done) continue;
    if (i > 0) out += kEnglishJoiner;
    const std::string part = translate_english(parts[i], depth + 1);
    known_any = known_any || part != parts[i];
    out += part;
    ++i;
  }
  if (!known_any) return std::nullopt;
  return out;
}

// An error shown with its causes ("message: cause: …"): the first head the table knows, translated,
// and the causes after it translated on their own (a system's error stays as it is). Null when no
// head is known.
constexpr std::string_view kCauseJoiner = ": ";
constexpr int kMaxCauseHeads = 8;

std::optional<std::string> translate_with_causes(std::string_view text, int depth) {
  std::size_t at = text.find(kCauseJoiner);
  for (int tried = 0; at != std::string_view::npos && tried < kMaxCauseHeads; ++tried) {
    if (auto head = translate_known(text.substr(0, at), depth + 1)) {
      return *head + std::string(kCauseJoiner) + translate_english(text.substr(at + kCauseJoiner.size()), depth + 1);
    }
    at = text.find(kCauseJoiner, at + kCauseJoiner.size());
  }
  return std::nullopt;
}

std::string translate_english(std::string_view text, int depth) {
  if (depth > kMaxNesting) return std::string(text);
  if (const std::string* english = english_table().find(text)) return *english;
  std::optional<TemplateMatch> found = match_template(text);
  if (found && !found->swallows) return apply_template(*found->tpl, found->captures, depth);
  const bool one_line = text.find('\n') == std::string_view::npos;
  if (one_line) {
    if (auto with_causes = translate_with_causes(text, depth)) return *with_causes;
    if (auto result_line = translate_result_line(text, depth)) return *result_line;
  }
  if (one_line && text.find(kChineseJoiner) != std::string_view::npos) {
    if (auto joined = translate_joined(text, depth)) return *joined;
  }
  if (found) return apply_template(*found->tpl, found->captures, depth);
  if (!one_line) return translate_pieces(text, depth);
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
