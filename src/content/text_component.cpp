/*
 * Walks a text component depth first and appends to one shared string: first its text or
 * translation with arguments, then its extra parts. Nested values go back through flatten_text one
 * level deeper.
 */
#include "content/text_component.hpp"

#include "content/metadata_text.hpp"

namespace larkspan::content {

void flatten_text(const JsonValue& value, std::string& out, std::size_t depth) {
  // Tested on entry to each call, so once the output is full the remaining siblings add nothing.
  if (depth > kMaxComponentDepth || out.size() > kAppendCleanMaxBytes - 1) return;
  if (value.is_string()) {
    append_clean(out, value.get_ref<const JsonValue::string_t&>());
    return;
  }
  if (value.is_array()) {
    std::size_t count = 0;
    for (const JsonValue& element : value) {
      // Compares before counting up, so exactly kMaxComponentElements elements are taken.
      if (count++ == kMaxComponentElements) break;
      flatten_text(element, out, depth + 1);
    }
    return;
  }
  if (!value.is_object()) return;

  if (const auto text = value.find("text"); text != value.end()) {
    // Text wins: with both text and translate present, translate is ignored.
    flatten_text(*text, out, depth + 1);
  } else if (const auto key = value.find("translate"); key != value.end() && key->is_string()) {
    if (const auto fallback = value.find("fallback"); fallback != value.end() && fallback->is_string()) {
      // A fallback string replaces the bracketed key, but the arguments below still follow it.
      append_clean(out, fallback->get_ref<const JsonValue::string_t&>());
    } else if (auto cleaned = clean_text(key->get_ref<const JsonValue::string_t&>(), 512)) {
      out += "[翻译键：";
      out += *cleaned;
      out += "]";
    }
    if (const auto with = value.find("with"); with != value.end() && with->is_array()) {
      std::size_t count = 0;
      for (const JsonValue& element : *with) {
        if (count++ == kMaxComponentElements) break;
        out += ' ';
        flatten_text(element, out, depth + 1);
      }
    }
  }
  if (const auto extra = value.find("extra"); extra != value.end()) {
    flatten_text(*extra, out, depth + 1);
  }
}

}  // namespace larkspan::content
