#pragma once
// Texts for sizes.

#include <cstdint>
#include <optional>
#include <string>

namespace larkspan::format {

// "待统计" when the size is absent; otherwise the value with one decimal and a binary unit
// (B, KiB, MiB, GiB, TiB), after "≥ " when the size is only a lower bound.
std::string size_text(std::optional<uint64_t> size, bool complete);

}  // namespace larkspan::format
