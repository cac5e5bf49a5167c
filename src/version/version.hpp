#pragma once
// The program's version, written once in the build and read from here by everything that shows it.

#include <string_view>

namespace larkspan {

std::string_view program_version();

}  // namespace larkspan
