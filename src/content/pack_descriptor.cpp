/*
 * Turns the bytes of a pack descriptor into lines and notes appended to the caller's collection.
 * The description passes through flatten_text and then clean_text, the format fields through
 * compact_json. The file name is added last, so it is missing when an early return left only a
 * note.
 */
#include "content/pack_descriptor.hpp"

#include "content/metadata_json.hpp"
#include "content/metadata_text.hpp"
#include "content/text_component.hpp"

namespace larkspan::content {

void read_pack_descriptor(std::string_view bytes, CollectedMetadata& collected) {
  Result<JsonValue> root = parse_json(bytes);
  if (!root) {
    collected.add_note("pack.mcmeta 无法解析：" + root.error().message());
    return;
  }
  const auto pack = root->is_object() ? root->find("pack") : root->end();
  // The order matters: pack is dereferenced only after it is known not to be end().
  if (!root->is_object() || pack == root->end() || !pack->is_object()) {
    collected.add_note("pack.mcmeta 无法解析：缺少 pack 对象");
    return;
  }
  if (const auto description = pack->find("description"); description != pack->end()) {
    std::string flat;
    flatten_text(*description, flat, 0);
    if (auto cleaned = clean_text(flat, 8192)) collected.descriptions.push_back(std::move(*cleaned));
  }
  for (const char* field : {"pack_format", "supported_formats", "min_format", "max_format"}) {
    const auto value = pack->find(field);
    if (value == pack->end()) continue;
    std::string json = compact_json(*value);
    // 512 bytes are still shown; 513 give a note, and the loop goes on with the next field.
    if (json.size() >= kMaxFormatJsonBytes) {
      collected.add_note(std::string(field) + " 字段过长，未展示");
    } else {
      collected.compatibility.push_back(std::string(field) + " = " + json);
    }
  }
  collected.read_files.emplace_back("pack.mcmeta");
}

}  // namespace larkspan::content
