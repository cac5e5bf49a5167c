// Wraps PCRE2's compile and match calls: the constructor stores either the compiled code or an
// error text, and search turns a match's offsets into views of the subject. The width macro has to
// come before pcre2.h, because it binds the unsuffixed names to the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "launch_scripts/pattern.hpp"

#include <pcre2.h>

namespace larkspan::launch_scripts {

void Pattern::CodeDeleter::operator()(pcre2_real_code_8* code) const { pcre2_code_free(code); }

namespace {

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

}  // namespace

Pattern::Pattern(std::string_view source) {
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), PCRE2_UTF | PCRE2_UCP,
                                   &error_code, &error_offset, nullptr);
  if (code == nullptr) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(error_code, buffer, sizeof buffer);
    error_ = reinterpret_cast<const char*>(buffer);
    error_ += " at offset " + std::to_string(error_offset);
    return;
  }
  code_.reset(code);
}

std::optional<Pattern::Match> Pattern::search(std::string_view subject, size_t start) const {
  if (code_ == nullptr || start > subject.size()) {
    return std::nullopt;
  }
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
  if (!data) {
    return std::nullopt;
  }
  // The whole subject goes in with an offset, not a cut-off tail, so that ^ does not match at
  // start when it is above 0.
  const int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, 0,
                             data.get(), nullptr);
  if (rc <= 0) {
    return std::nullopt;  // no match, or an error such as invalid UTF-8 (callers check that first)
  }
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  const uint32_t pairs = pcre2_get_ovector_count(data.get());
  Match match;
  match.end = ovector[1];
  match.groups.reserve(pairs);
  for (uint32_t i = 0; i < pairs; ++i) {
    // On "--version 1.20.1" the version pattern gives 0 to 16 for the whole match, an unset group
    // 1, and 10 to 16 for group 2, six characters.
    if (ovector[2 * i] == PCRE2_UNSET) {
      match.groups.emplace_back(std::nullopt);
    } else {
      // The views point into the subject's memory, which has to outlive the Match.
      match.groups.emplace_back(subject.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]));
    }
  }
  return match;
}

}  // namespace larkspan::launch_scripts
