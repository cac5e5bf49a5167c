// World level files from outside: gzip (capped at 16 MiB of output) and NBT.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/level_dat.hpp"

using namespace larkspan::content;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  larkspan::Result<LevelData> level = decode_level_file(std::string_view(reinterpret_cast<const char*>(data), size));
  if (level) {
    (void)summarize_level("level.dat", *level, 1700000000000);
  }
  return 0;
}
