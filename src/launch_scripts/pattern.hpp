#pragma once
// A compiled regular expression (PCRE2, UTF-8 with Unicode character classes), kept for the life of
// the process by the functions that hand them out; matching may run on any thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

namespace larkspan::launch_scripts {

class Pattern {
 public:
  // One match: where it ends, and each capture group's text (none when the group took no part).
  struct Match {
    size_t end = 0;
    std::vector<std::optional<std::string_view>> groups;  // groups[0] is the whole match
  };

  explicit Pattern(std::string_view source);
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // False when the source did not compile (then nothing ever matches); `error()` says why.
  bool ok() const { return code_ != nullptr; }
  const std::string& error() const { return error_; }

  // The first match that starts at or after `start`; anchors still refer to the start of `subject`.
  std::optional<Match> search(std::string_view subject, size_t start = 0) const;
  bool matches(std::string_view subject) const { return search(subject).has_value(); }

 private:
  struct CodeDeleter {
    void operator()(pcre2_real_code_8* code) const;
  };
  std::unique_ptr<pcre2_real_code_8, CodeDeleter> code_;
  std::string error_;
};

}  // namespace larkspan::launch_scripts
