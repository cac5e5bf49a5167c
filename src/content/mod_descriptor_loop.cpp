/*
 * Tries four fixed descriptor names in turn and passes the bytes of those present to their
 * readers, which all add to one collected record. The reads draw on the source's shared budget,
 * and a failure becomes a note without stopping the loop.
 */
#include <array>
#include <functional>

#include "content/metadata_reading.hpp"
#include "content/mod_descriptors.hpp"

namespace larkspan::content {

void read_mod_descriptors(MetadataSource& source, CollectedMetadata& collected) {
  using Reader = std::function<Status(std::string_view, CollectedMetadata&)>;
  const std::array<std::pair<std::string_view, Reader>, 4> descriptors{{
      {"fabric.mod.json", read_fabric_mod_json},
      {"META-INF/mods.toml", [](std::string_view b, CollectedMetadata& c) { return read_mods_toml(b, "Forge", c); }},
      {"META-INF/neoforge.mods.toml",
       [](std::string_view b, CollectedMetadata& c) { return read_mods_toml(b, "NeoForge", c); }},
      {"mcmod.info", read_mcmod_info},
  }};
  // The order matters: readers fill `preview_entry` only while it is empty, so an earlier
  // descriptor's image wins.
  for (const auto& [name, reader] : descriptors) {
    Result<std::optional<std::string>> bytes = read_archive_entry(source, name, kDescriptorCap);
    if (!bytes) {
      collected.add_note(std::string(name) + " 不可读取：" + bytes.error().message());
      continue;
    }
    // An absent descriptor is normal and leaves no note.
    if (!bytes->has_value()) continue;
    if (Status parsed = reader(**bytes, collected); !parsed) {
      collected.add_note(std::string(name) + " 无法解析：" + parsed.error().message());
    } else {
      collected.read_files.emplace_back(name);
    }
  }
}

}  // namespace larkspan::content
