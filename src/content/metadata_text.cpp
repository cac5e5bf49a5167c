/*
 * Decodes UTF-8 one scalar at a time, drops control characters and encodes the rest again, within
 * fixed limits. The path is decode_utf8, then is_dropped_control, then records::append_utf8;
 * clean_text collects into a new string and trims it, while append_clean extends the caller's
 * string. No state is kept between calls. The list helper drops surplus and repeated texts
 * silently, so callers get no sign that an entry was not added.
 */
#include "content/metadata_text.hpp"

#include <algorithm>

#include "records/utf8.hpp"

namespace larkspan::content {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one scalar value at `pos` and advances `pos`; an invalid sequence yields U+FFFD
// and consumes one byte.
char32_t decode_utf8(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  // A sequence cut off by the end of the text gives up only its lead byte, so a final E2 82 yields
  // two U+FFFD.
  if (pos + length > text.size()) {
    ++pos;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    value = (value << 6) | (next & 0x3F);
  }
  // `minimum` rejects overlong forms: C0 80 decodes to 0, below 0x80, and so counts as invalid.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return value;
}

// CR is among the dropped characters, so a CRLF pair is left as LF.
bool is_dropped_control(char32_t c) {
  if (c < 0x20) return c != U'\t' && c != U'\n';
  return c >= 0x7F && c <= 0x9F;
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::optional<std::string> clean_text(std::string_view text, std::size_t max_chars) {
  std::vector<char32_t> kept;
  kept.reserve(std::min(text.size(), max_chars));
  std::size_t pos = 0;
  // Dropped controls do not count towards `max_chars`, but white space trimmed afterwards does:
  // with a limit of 3, "  ab" gives "a".
  while (pos < text.size() && kept.size() < max_chars) {
    const char32_t c = decode_utf8(text, pos);
    if (!is_dropped_control(c)) kept.push_back(c);
  }
  std::size_t first = 0;
  std::size_t last = kept.size();
  while (first < last && is_white_space(kept[first])) ++first;
  while (last > first && is_white_space(kept[last - 1])) --last;
  if (first == last) return std::nullopt;
  std::string out;
  out.reserve(last - first);
  for (std::size_t i = first; i < last; ++i) records::append_utf8(out, kept[i]);
  return out;
}

void append_clean(std::string& out, std::string_view text) {
  std::size_t appended = 0;
  std::size_t pos = 0;
  while (pos < text.size() && appended < kAppendCleanMaxChars) {
    const char32_t c = decode_utf8(text, pos);
    if (is_dropped_control(c)) continue;
    // The size is tested before the append, so a four-byte character added at 32767 bytes leaves
    // `out` at 32771.
    if (out.size() >= kAppendCleanMaxBytes) return;
    records::append_utf8(out, c);
    ++appended;
  }
}

void push_unique(std::vector<std::string>& list, std::string_view text) {
  if (list.size() >= kMaxListEntries) return;
  if (std::find(list.begin(), list.end(), text) != list.end()) return;
  list.emplace_back(text);
}

std::string join_texts(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace larkspan::content
