#pragma once
// The names directly in a folder, for assertions on what an operation left behind.

#include <filesystem>
#include <string>
#include <vector>

namespace larkspan::testing {

// Sorted; a folder that cannot be listed throws, so the test fails instead of seeing no names.
std::vector<std::string> names_in(const std::filesystem::path& dir);

}  // namespace larkspan::testing
