// pack.mcmeta bytes through the pack descriptor reader and the assembly of the reading.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/metadata_reading.hpp"
#include "content/pack_descriptor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace larkspan;
  content::CollectedMetadata collected;
  content::read_pack_descriptor(std::string_view(reinterpret_cast<const char*>(data), size), collected);
  content::assemble_reading(std::move(collected), records::ItemKind::ResourcePack);
  return 0;
}
