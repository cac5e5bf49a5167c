#pragma once
// A decoded image as the interface takes it: RGBA bytes, row after row.

#include <cstdint>
#include <vector>

namespace larkspan::app {

struct ImageData {
  std::vector<uint8_t> rgba;  // always width * height * 4 bytes
  uint32_t width = 0;
  uint32_t height = 0;

  bool operator==(const ImageData&) const = default;
};

}  // namespace larkspan::app
