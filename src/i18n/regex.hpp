#pragma once
// A compiled PCRE2 pattern over UTF-8 bytes. The compiled code is read-only after construction and may be
// shared between threads; every match allocates its own scratch data.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/error.hpp"

struct pcre2_real_code_8;

namespace larkspan::i18n {

class Regex {
 public:
  // Compiles `pattern` in byte mode; a `$` matches only at the very end of the subject.
  static Result<Regex> compile(std::string_view pattern);

  // The capture groups of a match of the whole pattern starting at offset 0, or nothing. A match that
  // exceeds the engine's backtracking limit counts as no match. Views point into `subject`.
  std::optional<std::vector<std::string_view>> match(std::string_view subject) const;

  // The first match at or after `offset`, as [begin, end) byte offsets into `subject`.
  std::optional<std::pair<std::size_t, std::size_t>> find(std::string_view subject, std::size_t offset) const;

 private:
  struct CodeDeleter {
    void operator()(pcre2_real_code_8* code) const;
  };
  explicit Regex(pcre2_real_code_8* code) : code_(code) {}

  std::unique_ptr<pcre2_real_code_8, CodeDeleter> code_;
};

// `text` escaped so that every character in it matches itself literally.
std::string escape_literal(std::string_view text);

}  // namespace larkspan::i18n
