// The Windows forms of a path, kept with their exact rules so that texts made by the Windows build
// can be reproduced and compared.

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <string>

#include "paths/paths.hpp"
#include "records/utf8.hpp"

namespace larkspan::paths::windows_style {

namespace {

bool is_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The units with every unpaired surrogate replaced by U+FFFD.
std::u16string well_formed(std::u16string_view units) {
  std::u16string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    if (is_high(c) && i + 1 < units.size() && is_low(units[i + 1])) {
      out.push_back(c);
      out.push_back(units[++i]);
    } else if (is_high(c) || is_low(c)) {
      out.push_back(u'\uFFFD');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// UTF-8 of well-formed UTF-16.
std::string to_utf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    if (is_high(units[i]) && i + 1 < units.size() && is_low(units[i + 1])) {
      cp = 0x10000 + ((static_cast<char32_t>(units[i]) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    records::append_utf8(out, cp);
  }
  return out;
}

// The display text as UTF-16: verbatim prefixes removed.
std::u16string display_units(std::u16string_view path) {
  std::u16string text = well_formed(path);
  constexpr std::u16string_view kUnc = u"\\\\?\\UNC\\";
  constexpr std::u16string_view kVerbatim = u"\\\\?\\";
  std::u16string_view view(text);
  if (view.substr(0, kUnc.size()) == kUnc) return u"\\\\" + std::u16string(view.substr(kUnc.size()));
  if (view.substr(0, kVerbatim.size()) == kVerbatim) return std::u16string(view.substr(kVerbatim.size()));
  return text;
}

// Full default lower-casing (special-casing expansions and the final-sigma context included),
// without any language's tailoring.
std::u16string full_lower(const std::u16string& text) {
  if (text.empty()) return text;
  static_assert(sizeof(UChar) == sizeof(char16_t));
  const auto* src = reinterpret_cast<const UChar*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  std::u16string out(text.size(), u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = u_strToLower(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), src, length, "",
                                &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    needed = u_strToLower(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), src, length, "",
                          &status);
  }
  // Lower-casing well-formed text cannot fail; should ICU report otherwise, keep the text unfolded.
  if (U_FAILURE(status)) return text;
  out.resize(static_cast<size_t>(needed));
  return out;
}

}  // namespace

std::string display_text(std::u16string_view path) { return to_utf8(display_units(path)); }

std::string compare_key(std::u16string_view path) {
  std::u16string key = full_lower(display_units(path));
  for (char16_t& c : key) {
    if (c == u'/') c = u'\\';
  }
  return to_utf8(key);
}

}  // namespace larkspan::paths::windows_style
