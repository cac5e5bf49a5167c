// fabric.mod.json: one mod object or an array of them.

#include <cstdint>
#include <cstdlib>

#include "content/metadata_json.hpp"
#include "content/metadata_text.hpp"
#include "content/mod_descriptors.hpp"

namespace larkspan::content {
namespace {

constexpr std::size_t kMaxIconEntryBytes = 1024;
constexpr std::size_t kMaxDependsJsonBytes = 512;

// A missing member, a value that is not a string and a text that is empty after cleaning all come
// back as absent.
std::optional<std::string> text_member(const JsonValue& object, const char* key, std::size_t max_chars) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return clean_text(it->get_ref<const JsonValue::string_t&>(), max_chars);
}

// A pixel size key: ASCII digits, optionally after one "+", between 1 and 1024.
std::optional<std::uint32_t> icon_size(std::string_view key) {
  if (!key.empty() && key.front() == '+') key.remove_prefix(1);
  if (key.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    // `value` is at most 1025 before this step, so the result is at most 10259 and cannot
    // overflow, however many digits the key has.
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 1024) {
      // Keep scanning only to reject other characters; the number is already out of range.
      value = 1025;
    }
  }
  if (value < 1 || value > 1024) return std::nullopt;
  return value;
}

// Takes a string icon as it is, or from an object the path whose size key is nearest to 128. The
// path is returned byte for byte, without clean_text.
std::optional<std::string> icon_entry(const JsonValue& icon) {
  if (icon.is_string()) {
    const auto& path = icon.get_ref<const JsonValue::string_t&>();
    if (path.size() <= kMaxIconEntryBytes) return path;
    return std::nullopt;
  }
  if (!icon.is_object()) return std::nullopt;
  // Members iterate in ascending byte order of their keys, so the first of equally close sizes wins.
  const JsonValue* chosen = nullptr;
  std::uint32_t best_distance = UINT32_MAX;
  for (const auto& [key, value] : icon.items()) {
    if (!value.is_string()) continue;
    const auto size = icon_size(key);
    if (!size) continue;
    // Subtracting the smaller from the larger avoids unsigned wrap-around. Sizes 64 and 256 give
    // 64 and 128, so 64 wins; "+136" and "120" tie at 8, and "+136" wins because '+' sorts before
    // '1'.
    const std::uint32_t distance = *size > 128 ? *size - 128 : 128 - *size;
    if (distance < best_distance) {
      best_distance = distance;
      chosen = &value;
    }
  }
  if (chosen == nullptr) return std::nullopt;
  const auto& path = chosen->get_ref<const JsonValue::string_t&>();
  // The length is tested only after the choice, so an overlong path makes the icon absent even if
  // another size had a shorter one.
  if (path.size() <= kMaxIconEntryBytes) return path;
  return std::nullopt;
}

void read_one_mod(const JsonValue& mod, bool several, CollectedMetadata& collected) {
  const auto id = text_member(mod, "id", 512);
  const auto version = text_member(mod, "version", 512);
  // The mod is still recorded with whatever fields it has; the note only marks the gap.
  if (!id || !version) collected.add_note("Fabric 模组未完整声明 ID 和版本");
  const auto description = text_member(mod, "description", 8192);
  const auto name = text_member(mod, "name", 512);
  add_declared_mod(collected, id, name, version, description, several);

  if (const auto authors = mod.find("authors"); authors != mod.end() && authors->is_array()) {
    std::size_t count = 0;
    for (const JsonValue& author : *authors) {
      // Elements that yield no author count towards the limit too, which bounds the work and not
      // just the result.
      if (count++ == kMaxDescriptorElements) break;
      const JsonValue* text = nullptr;
      if (author.is_string()) {
        text = &author;
      } else if (author.is_object()) {
        const auto author_name = author.find("name");
        if (author_name != author.end() && author_name->is_string()) text = &*author_name;
      }
      if (text == nullptr) continue;
      if (auto cleaned = clean_text(text->get_ref<const JsonValue::string_t&>(), 512)) {
        push_unique(collected.authors, *cleaned);
      }
    }
  }

  if (const auto depends = mod.find("depends"); depends != mod.end() && depends->is_object()) {
    // Only these three dependencies are recorded, in this order whatever their order in the file.
    for (const char* key : {"minecraft", "fabricloader", "java"}) {
      const auto value = depends->find(key);
      if (value == depends->end()) continue;
      const std::string json = compact_json(*value);
      // An overlong value is left out whole, since a cut one would be broken JSON.
      if (json.size() <= kMaxDependsJsonBytes) push_unique(collected.compatibility, std::string(key) + ": " + json);
    }
  }

  // The first mod with a usable icon sets the preview. When icon_entry returns nothing the slot
  // stays empty, and the next mod may fill it.
  if (!collected.preview_entry) {
    if (const auto icon = mod.find("icon"); icon != mod.end()) collected.preview_entry = icon_entry(*icon);
  }
}

}  // namespace

Status read_fabric_mod_json(std::string_view bytes, CollectedMetadata& collected) {
  Result<JsonValue> root = parse_json(bytes);
  if (!root) return root.error();

  // These pointers refer into `root`, which must stay alive and unchanged until the last mod is
  // read.
  std::vector<const JsonValue*> mods;
  if (root->is_array()) {
    for (const JsonValue& element : *root) {
      // Elements past the first 256 are not looked at, so a wrong type among them does not fail
      // the descriptor.
      if (mods.size() == kMaxDescriptorElements) break;
      mods.push_back(&element);
    }
  } else {
    mods.push_back(&*root);
  }
  if (mods.empty()) return Error("需要模组对象或对象数组");
  // Every kept element is checked before `collected` is touched, so that a descriptor refused here
  // adds nothing.
  for (const JsonValue* mod : mods) {
    if (!mod->is_object()) return Error("需要模组对象或对象数组");
  }

  push_unique(collected.loaders, "Fabric");
  const bool several = mods.size() >= 2;
  for (const JsonValue* mod : mods) read_one_mod(*mod, several, collected);
  return {};
}

}  // namespace larkspan::content
