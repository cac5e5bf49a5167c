// mods.toml / neoforge.mods.toml bytes through the TOML descriptor reader and the assembly of the reading.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/metadata_reading.hpp"
#include "content/mod_descriptors.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace larkspan;
  content::CollectedMetadata collected;
  (void)content::read_mods_toml(std::string_view(reinterpret_cast<const char*>(data), size), "Forge", collected);
  if (collected.preview_entry) (void)content::is_safe_icon_entry(*collected.preview_entry);
  content::assemble_reading(std::move(collected), records::ItemKind::Mod);
  return 0;
}
