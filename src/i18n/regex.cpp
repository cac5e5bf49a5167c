#define PCRE2_CODE_UNIT_WIDTH 8
#include "i18n/regex.hpp"

#include <pcre2.h>

namespace larkspan::i18n {
namespace {

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

std::string pcre2_message(int code) {
  PCRE2_UCHAR buffer[256];
  int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (length < 0) return "PCRE2 error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// One match attempt; when the JIT's fixed stack is too small for the subject, the interpreter (which keeps
// its backtracking state on the heap) tries again.
int run(const pcre2_code* code, std::string_view subject, std::size_t offset, pcre2_match_data* data) {
  auto bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
  int rc = pcre2_match(code, bytes, subject.size(), offset, 0, data, nullptr);
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
    rc = pcre2_match(code, bytes, subject.size(), offset, PCRE2_NO_JIT, data, nullptr);
  return rc;
}

}  // namespace

void Regex::CodeDeleter::operator()(pcre2_real_code_8* code) const { pcre2_code_free(code); }

Result<Regex> Regex::compile(std::string_view pattern) {
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_UTF, &error_code, &error_offset, nullptr);
  if (code == nullptr) {
    return Error("pattern does not compile at offset " + std::to_string(error_offset), Error(pcre2_message(error_code)));
  }
  // Matching goes much faster through the JIT; where it is unavailable the interpreter serves.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  return Regex(code);
}

std::optional<std::vector<std::string_view>> Regex::match(std::string_view subject) const {
  MatchData data(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
  if (!data) return std::nullopt;
  int rc = run(code_.get(), subject, 0, data.get());
  if (rc <= 0) return std::nullopt;  // no match, a limit reached, or an engine error
  uint32_t groups = pcre2_get_ovector_count(data.get());
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  std::vector<std::string_view> captures;
  captures.reserve(groups > 0 ? groups - 1 : 0);
  for (uint32_t i = 1; i < groups; ++i) {
    PCRE2_SIZE begin = ovector[2 * i];
    PCRE2_SIZE end = ovector[2 * i + 1];
    if (begin == PCRE2_UNSET || end < begin) {
      captures.emplace_back();
    } else {
      captures.push_back(subject.substr(begin, end - begin));
    }
  }
  return captures;
}

std::optional<std::pair<std::size_t, std::size_t>> Regex::find(std::string_view subject, std::size_t offset) const {
  if (offset > subject.size()) return std::nullopt;
  MatchData data(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
  if (!data) return std::nullopt;
  int rc = run(code_.get(), subject, offset, data.get());
  if (rc <= 0) return std::nullopt;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  return std::make_pair(static_cast<std::size_t>(ovector[0]), static_cast<std::size_t>(ovector[1]));
}

std::string escape_literal(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() * 2);
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // A backslash before any ASCII punctuation makes it literal; letters, digits and non-ASCII bytes
    // are literal already.
    bool punctuation = byte < 0x80 && byte > 0x20 && byte != 0x7F &&
                       !((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'));
    if (punctuation) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace larkspan::i18n
