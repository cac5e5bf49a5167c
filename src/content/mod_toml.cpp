// META-INF/mods.toml and META-INF/neoforge.mods.toml.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "content/metadata_text.hpp"
#include "content/mod_descriptors.hpp"

namespace larkspan::content {
namespace {

// Deepest bracket nesting, and most dots in one dotted key, handed to the TOML reader. Together they
// bound the depth of the table tree it builds (and tears down recursively).
constexpr std::size_t kMaxTomlBrackets = 32;
constexpr std::size_t kMaxTomlKeyDots = 32;

// The UTF-8 decoder's error for the first invalid sequence, or nothing when the bytes are valid.
std::optional<std::string> utf8_error(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
      ++pos;
      continue;
    }
    std::size_t width = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      width = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      width = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      width = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return "invalid utf-8 sequence of 1 bytes from index " + std::to_string(pos);
    }
    // Count the valid continuation bytes (the second one has the narrowed range).
    std::size_t good = 1;
    while (good < width && pos + good < bytes.size()) {
      const unsigned char next = byte(pos + good);
      const unsigned char lo = good == 1 ? low : 0x80;
      const unsigned char hi = good == 1 ? high : 0xBF;
      if (next < lo || next > hi) break;
      ++good;
    }
    if (good == width) {
      pos += width;
      continue;
    }
    if (pos + good == bytes.size()) return "incomplete utf-8 byte sequence from index " + std::to_string(pos);
    return "invalid utf-8 sequence of " + std::to_string(good) + " bytes from index " + std::to_string(pos);
  }
  return std::nullopt;
}

// Scans the document lexically (strings and comments skipped) and refuses nesting that could make
// the reader's tree deep: brackets nested beyond the limit, or a dotted key with too many parts.
std::optional<std::string> nesting_error(std::string_view text) {
  std::size_t brackets = 0;
  std::size_t dots = 0;  // dots since the last separator: parts of the current dotted key
  std::size_t i = 0;
  const auto starts = [&](std::string_view token) { return text.substr(i, token.size()) == token; };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (starts("\"\"\"") || starts("'''")) {
      const std::string_view close = text.substr(i, 3);
      i += 3;
      while (i < text.size() && !starts(close)) {
        i += (close[0] == '"' && text[i] == '\\') ? 2 : 1;
      }
      i += 3;
      continue;
    }
    if (c == '"' || c == '\'') {
      ++i;
      while (i < text.size() && text[i] != c && text[i] != '\n') {
        i += (c == '"' && text[i] == '\\') ? 2 : 1;
      }
      ++i;
      continue;
    }
    switch (c) {
      case '[':
      case '{':
        if (++brackets > kMaxTomlBrackets)
          return "TOML nesting deeper than " + std::to_string(kMaxTomlBrackets) + " levels";
        dots = 0;
        break;
      case ']':
      case '}':
        if (brackets > 0) --brackets;
        dots = 0;
        break;
      case ',':
      case '=':
      case '\n': dots = 0; break;
      case '.':
        if (++dots > kMaxTomlKeyDots)
          return "TOML key with more than " + std::to_string(kMaxTomlKeyDots + 1) + " parts";
        break;
      default: break;
    }
    ++i;
  }
  return std::nullopt;
}

// The TOML reader (toml++ 3.3) reaches undefined behaviour when it meets certain non-ASCII
// characters where it tests for white space: in quoted keys, after a line-ending backslash, and
// anywhere outside strings. So the document it parses is made ASCII first, with the same meaning:
// non-ASCII characters in basic strings become \u / \U escapes, literal strings become basic strings
// written the same way, comments lose their non-ASCII characters, and a non-ASCII character
// anywhere else (never valid TOML) is an error here. The bytes are valid UTF-8 at this point.
Result<std::string> ascii_document(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  std::size_t i = 0;
  std::size_t line = 1;
  const auto starts = [&](std::string_view token) { return text.substr(i, token.size()) == token; };
  // Writes the non-ASCII character at i as an escape and advances; false for an ASCII byte.
  const auto escape_non_ascii = [&]() {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) return false;
    const std::size_t width = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t value = lead & (width == 2 ? 0x1F : width == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < width && i + k < text.size(); ++k) {
      value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, value > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(value));
    out += buffer;
    i += width;
    return true;
  };
  const auto closing_run = [&](char quote) {
    std::size_t run = 0;
    while (i + run < text.size() && text[i + run] == quote && run < 5) ++run;
    return run;
  };
  const auto basic_string = [&](std::string_view quote) {
    out += quote;
    i += quote.size();
    const bool multi = quote.size() == 3;
    while (i < text.size()) {
      if (multi && starts(quote)) {
        const std::size_t run = closing_run('"');
        out.append(run, '"');
        i += run;
        return;
      }
      const char c = text[i];
      if (!multi && (c == '"' || c == '\n')) break;
      if (c == '\n') ++line;
      if (c == '\\' && i + 1 < text.size()) {
        out += '\\';
        ++i;
        // An escaped non-ASCII character is invalid; it stays invalid.
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
          out += '?';
          escape_non_ascii();
          continue;
        }
        if (text[i] == '\n') ++line;
        out += text[i++];
        continue;
      }
      if (!escape_non_ascii()) out += text[i++];
    }
    if (i < text.size() && text[i] == '"') out += text[i++];
  };
  const auto literal_string = [&](std::string_view quote) {
    const bool multi = quote.size() == 3;
    out += multi ? "\"\"\"" : "\"";
    i += quote.size();
    while (i < text.size()) {
      if (multi && starts(quote)) {
        const std::size_t run = closing_run('\'');
        out.append(run - 3, '\'');
        out += "\"\"\"";
        i += run;
        return;
      }
      const char c = text[i];
      if (!multi && (c == '\'' || c == '\n')) break;
      if (c == '\n') ++line;
      if (c == '\\' || c == '"') {
        out += '\\';
        out += c;
        ++i;
      } else if (!escape_non_ascii()) {
        out += text[i++];
      }
    }
    if (i < text.size() && text[i] == '\'') {
      out += '"';
      ++i;
    }
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') {
        out += static_cast<unsigned char>(text[i]) < 0x80 ? text[i] : '?';
        ++i;
      }
    } else if (starts("\"\"\"")) {
      basic_string("\"\"\"");
    } else if (c == '"') {
      basic_string("\"");
    } else if (starts("'''")) {
      literal_string("'''");
    } else if (c == '\'') {
      literal_string("'");
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      return Error("unexpected non-ASCII character outside a string at line " + std::to_string(line));
    } else {
      if (c == '\n') ++line;
      out += c;
      ++i;
    }
  }
  return out;
}

std::optional<std::string> text_member(const toml::table& table, std::string_view key, std::size_t max_chars) {
  const toml::node* node = table.get(key);
  if (node == nullptr) return std::nullopt;
  const auto* value = node->as_string();
  if (value == nullptr) return std::nullopt;
  return clean_text(value->get(), max_chars);
}

void read_one_mod(const toml::table& mod, std::string_view loader_word, bool several, CollectedMetadata& collected) {
  const auto mod_id = text_member(mod, "modId", 512);
  const auto version = text_member(mod, "version", 512);
  if (version && version->find("${") != std::string::npos) {
    collected.add_note("模组版本含构建占位符，保留原声明且不猜测实际版本");
  }
  if (!mod_id) collected.add_note(std::string(loader_word) + " 模组未声明 modId");
  const auto display_name = text_member(mod, "displayName", 512);
  const auto description = text_member(mod, "description", 8192);
  add_declared_mod(collected, mod_id, display_name, version, description, several);
  if (const auto author = text_member(mod, "authors", 1024)) push_unique(collected.authors, *author);
  if (!collected.preview_entry) collected.preview_entry = text_member(mod, "logoFile", 1024);
}

void read_dependencies(const toml::table& dependencies, CollectedMetadata& collected) {
  std::vector<std::pair<std::string_view, const toml::node*>> members;
  for (const auto& [key, node] : dependencies) members.emplace_back(key.str(), &node);
  std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (members.size() > kMaxDescriptorElements) members.resize(kMaxDescriptorElements);

  for (const auto& [key, node] : members) {
    const toml::array* entries = node->as_array();
    if (entries == nullptr) continue;
    std::size_t count = 0;
    for (const toml::node& entry : *entries) {
      if (count++ == kMaxDescriptorElements) break;
      const toml::table* table = entry.as_table();
      if (table == nullptr) continue;
      const auto mod_id = text_member(*table, "modId", 512);
      if (!mod_id || (*mod_id != "forge" && *mod_id != "neoforge" && *mod_id != "minecraft")) continue;
      const auto range = text_member(*table, "versionRange", 512);
      if (!range) continue;
      const std::string owner = clean_text(key, 512).value_or(std::string());
      push_unique(collected.compatibility, owner + " → " + *mod_id + ": " + *range);
    }
  }
}

}  // namespace

Status read_mods_toml(std::string_view bytes, std::string_view loader_word, CollectedMetadata& collected) {
  if (auto error = utf8_error(bytes)) return Error(std::move(*error));
  // NUL is never valid TOML, and the reader mishandles it in some positions: refuse it up front.
  if (const auto nul = bytes.find('\0'); nul != std::string_view::npos) {
    return Error("TOML document contains a NUL byte at index " + std::to_string(nul));
  }
  if (auto error = nesting_error(bytes)) return Error(std::move(*error));

  Result<std::string> ascii = ascii_document(bytes);
  if (!ascii) return ascii.error();

  toml::table document;
  try {
    document = toml::parse(*ascii);
  } catch (const toml::parse_error& error) {
    const auto& where = error.source().begin;
    return Error(std::string(error.description()) + " at line " + std::to_string(where.line) + " column " +
                 std::to_string(where.column));
  }

  const toml::array* mods = document.get_as<toml::array>("mods");
  if (mods == nullptr) return Error("缺少 [[mods]] 数组");
  if (mods->empty()) return Error("[[mods]] 数组为空");

  push_unique(collected.loaders, loader_word);
  if (const auto loader_version = text_member(document, "loaderVersion", 512)) {
    push_unique(collected.compatibility, std::string(loader_word) + " loaderVersion: " + *loader_version);
  }

  const bool several = mods->size() >= 2;
  std::size_t count = 0;
  for (const toml::node& element : *mods) {
    if (count++ == kMaxDescriptorElements) break;
    if (const toml::table* mod = element.as_table()) {
      read_one_mod(*mod, loader_word, several, collected);
    } else {
      collected.add_note(std::string(loader_word) + " 模组未声明 modId");
    }
  }
  if (mods->size() > kMaxDescriptorElements) collected.add_note("单个 JAR 模组条目超过 256，已限制展示");

  if (const toml::table* dependencies = document.get_as<toml::table>("dependencies")) {
    read_dependencies(*dependencies, collected);
  }
  return {};
}

}  // namespace larkspan::content
