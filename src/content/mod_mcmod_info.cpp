// mcmod.info: an array of mod objects, or an object whose modList is that array.

#include "content/metadata_json.hpp"
#include "content/metadata_text.hpp"
#include "content/mod_descriptors.hpp"

namespace larkspan::content {
namespace {

std::optional<std::string> text_member(const JsonValue& object, const char* key, std::size_t max_chars) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return clean_text(it->get_ref<const JsonValue::string_t&>(), max_chars);
}

// Reads one element of the mod array; `mod` must be an object. The id goes through
// add_declared_mod, which uses it as the prefix when `several` is set.
void read_one_mod(const JsonValue& mod, bool several, CollectedMetadata& collected) {
  const auto id = text_member(mod, "modid", 512);
  const auto name = text_member(mod, "name", 512);
  const auto version = text_member(mod, "version", 512);
  const auto description = text_member(mod, "description", 8192);
  add_declared_mod(collected, id, name, version, description, several);

  if (const auto authors = mod.find("authorList"); authors != mod.end() && authors->is_array()) {
    std::size_t count = 0;
    for (const JsonValue& author : *authors) {
      if (count++ == kMaxDescriptorElements) break;
      if (!author.is_string()) continue;
      if (auto cleaned = clean_text(author.get_ref<const JsonValue::string_t&>(), 512)) {
        push_unique(collected.authors, *cleaned);
      }
    }
  }
  if (const auto game = text_member(mod, "mcversion", 512)) push_unique(collected.compatibility, "minecraft: " + *game);
  // The first non-empty logo text wins across mods and across descriptors read earlier.
  if (!collected.preview_entry) collected.preview_entry = text_member(mod, "logoFile", 512);
}

}  // namespace

Status read_mcmod_info(std::string_view bytes, CollectedMetadata& collected) {
  Result<JsonValue> root = parse_json(bytes);
  if (!root) return root.error();

  const JsonValue* list = &*root;
  if (root->is_object()) {
    const auto mod_list = root->find("modList");
    // An object without modList leaves `list` null, which the next test turns into the same error
    // as a value that is not an array.
    list = mod_list != root->end() ? &*mod_list : nullptr;
  }
  if (list == nullptr || !list->is_array()) return Error("mcmod.info 缺少模组数组");
  if (list->empty()) return Error("mcmod.info 模组数组为空");

  // The loader is added only after the structure checks, so that a refused descriptor leaves
  // `collected` unchanged.
  push_unique(collected.loaders, "Forge（mcmod.info）");
  // The size counts all elements, objects or not: an array of one string and one mod object has
  // size 2, so that mod's version and description get the prefix.
  const bool several = list->size() >= 2;
  std::size_t count = 0;
  for (const JsonValue& mod : *list) {
    if (count++ == kMaxDescriptorElements) break;
    // Other elements are passed over without a note, though they use up places in the limit of
    // 256.
    if (mod.is_object()) read_one_mod(mod, several, collected);
  }
  return {};
}

}  // namespace larkspan::content
