// Version JSON bytes through the version summary (id, inheritsFrom, loader detection).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/version_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  larkspan::content::summarize_version_json(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
