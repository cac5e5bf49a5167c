/*
 * Builds JSON text in a string buffer and, when a sink is set, passes the buffer on in chunks.
 * Values go through before_value(), which places commas and indentation from a stack of open
 * containers; key() does that itself for object members and sets a flag so that the value lands
 * right behind the colon. Once status_ holds an error, the writing calls return without adding
 * text. Begin and end calls must balance, and a streaming caller ends with finish(), which sends a
 * remainder smaller than the flush size.
 */
#include "records/json_writer.hpp"

#include <charconv>

#include "records/utf8.hpp"

namespace larkspan::records {
namespace {

// Streaming writers hand their text to the sink in pieces of about this size.
constexpr std::size_t kFlushSize = 64 * 1024;

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  // Bytes that need no escape are copied in runs; `run` is where the current run began.
  std::size_t run = 0;
  std::size_t i = 0;
  // Copies the bytes from `run` up to `i`, possibly none. It has to run before an escape is
  // appended, and `run` must then step past the escaped byte, or that byte would be written twice.
  const auto flush = [&] { out.append(text.data() + run, i - run); };
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t n = utf8_sequence_length(text, i);
      if (n != 0) {
        i += n;
        continue;
      }
      flush();
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
      run = ++i;
      continue;
    }
    flush();
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
    run = ++i;
  }
  flush();
  out.push_back('"');
}

JsonWriter::JsonWriter(Style style) : style_(style) {}

JsonWriter::JsonWriter(Style style, ByteSink sink) : style_(style), sink_(std::move(sink)) {}

void JsonWriter::newline_indent(std::size_t level) {
  out_.push_back('\n');
  out_.append(level * 2, ' ');
}

// A value right after a key takes neither comma nor line break, since key() has written both. Only
// array elements are separated here; a value outside any container is written as it is.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (frames_.empty() || !frames_.back().array) return;
  Frame& frame = frames_.back();
  if (!frame.first) out_.push_back(',');
  frame.first = false;
  if (style_ == Style::Pretty) newline_indent(frames_.size());
}

void JsonWriter::maybe_flush() {
  if (sink_ && out_.size() >= kFlushSize && !failed()) {
    // The sink gets the whole buffer, which is emptied even on an error; the stored status then
    // keeps later calls from writing.
    status_ = sink_(out_);
    out_.clear();
  }
}

void JsonWriter::begin_object() {
  if (failed()) return;
  before_value();
  out_.push_back('{');
  frames_.push_back(Frame{false, true});
}

void JsonWriter::begin_array() {
  if (failed()) return;
  before_value();
  out_.push_back('[');
  frames_.push_back(Frame{true, true});
}

void JsonWriter::end_object() {
  if (failed()) return;
  // `first` is still set when nothing was written inside, which gives {} without a line break. The
  // frame is popped before indenting so that the brace lines up with the parent's level.
  const bool empty = frames_.back().first;
  frames_.pop_back();
  if (!empty && style_ == Style::Pretty) newline_indent(frames_.size());
  out_.push_back('}');
  maybe_flush();
}

void JsonWriter::end_array() {
  if (failed()) return;
  const bool empty = frames_.back().first;
  frames_.pop_back();
  if (!empty && style_ == Style::Pretty) newline_indent(frames_.size());
  out_.push_back(']');
  maybe_flush();
}

void JsonWriter::key(std::string_view name) {
  if (failed()) return;
  Frame& frame = frames_.back();
  if (!frame.first) out_.push_back(',');
  frame.first = false;
  if (style_ == Style::Pretty) newline_indent(frames_.size());
  append_json_string(out_, name);
  out_ += style_ == Style::Pretty ? ": " : ":";
  after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
  if (failed()) return;
  before_value();
  append_json_string(out_, text);
  maybe_flush();
}

void JsonWriter::null() {
  if (failed()) return;
  before_value();
  out_ += "null";
}

void JsonWriter::boolean(bool value) {
  if (failed()) return;
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::u64(uint64_t value) {
  if (failed()) return;
  before_value();
  // The longest uint64_t has 20 digits, so to_chars always has room.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void JsonWriter::i64(int64_t value) {
  if (failed()) return;
  before_value();
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

Status JsonWriter::path(const std::filesystem::path& value) {
  if (failed()) return status_;
  // Binding to std::string needs a platform whose native path is a char string, as on POSIX.
  const std::string& text = value.native();
  if (!is_valid_utf8(text)) {
    status_ = Error(std::string(kInvalidPathText));
    return status_;
  }
  string(text);
  return status_;
}

Status JsonWriter::finish() {
  if (sink_ && !failed() && !out_.empty()) {
    status_ = sink_(out_);
    out_.clear();
  }
  return status_;
}

}  // namespace larkspan::records
