#pragma once
// Writes JSON compactly (no white space) or pretty (two-space indentation), either into memory or
// streamed into a byte sink. Keys and values are written in the order the caller gives them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/error.hpp"

namespace larkspan::records {

// Receives the written bytes piece by piece (for example a journal file). An error stops the writer.
using ByteSink = std::function<Status(std::string_view)>;

inline constexpr std::string_view kInvalidPathText = "path contains invalid UTF-8 characters";

class JsonWriter {
 public:
  enum class Style { Compact, Pretty };

  // Collects the text in memory; take() returns it.
  explicit JsonWriter(Style style = Style::Compact);
  // Streams the text into the sink in chunks; finish() flushes the rest.
  JsonWriter(Style style, ByteSink sink);

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();

  // Starts a member of the open object: separator, line break and indentation (pretty), the quoted key
  // and the colon. The value follows with one of the value calls.
  void key(std::string_view name);

  void string(std::string_view text);
  void null();
  void boolean(bool value);
  void u64(uint64_t value);
  void i64(int64_t value);
  // A path that is not valid UTF-8 cannot be written: the writer stops with kInvalidPathText.
  Status path(const std::filesystem::path& value);

  // The first error met (a path without a UTF-8 form, or the sink's error), else success.
  const Status& status() const { return status_; }
  // Flushes what is left into the sink and returns status().
  Status finish();
  // The text written so far (in-memory writers).
  std::string take() { return std::move(out_); }
  std::size_t size() const { return out_.size(); }

 private:
  struct Frame {
    bool array = false;
    bool first = true;
  };
  void before_value();
  void newline_indent(std::size_t level);
  void maybe_flush();
  bool failed() const { return !status_.ok(); }

  Style style_;
  ByteSink sink_;
  std::string out_;
  std::vector<Frame> frames_;
  bool after_key_ = false;
  Status status_;
};

// Appends text as a JSON string: quotation mark, back slash and control characters are escaped (short
// forms where JSON has them, else \u00xx); everything else is written as UTF-8 unchanged. Bytes that are
// not valid UTF-8 are written as U+FFFD, so the result always reads back.
void append_json_string(std::string& out, std::string_view text);

}  // namespace larkspan::records
