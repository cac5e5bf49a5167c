#include "paths/format.hpp"

#include <array>
#include <charconv>

namespace larkspan::format {

std::string size_text(std::optional<uint64_t> size, bool complete) {
  if (!size) return "待统计";
  static constexpr std::array<const char*, 5> kUnits = {"B", "KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(*size);
  size_t divisions = 0;
  while (value >= 1024.0 && divisions < 4) {
    value /= 1024.0;
    ++divisions;
  }
  // Fixed notation with one decimal rounds correctly from the double's exact value, an exact tie
  // going to the even digit (as "%.1f" does), but does not depend on the C locale's decimal point.
  char number[64];
  const auto converted = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 1);
  std::string text = complete ? "" : "\u2265 ";
  text.append(number, converted.ptr);
  text += ' ';
  text += kUnits[divisions];
  return text;
}

}  // namespace larkspan::format
