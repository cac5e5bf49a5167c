#pragma once
// Checking and ordering the roots of an analysis so that nested or repeated roots are measured once.

#include <filesystem>
#include <vector>

#include "records/error.hpp"

namespace larkspan::space {

// Fewer path components first, then the comparison keys byte by byte.
bool root_order_less(const std::filesystem::path& a, const std::filesystem::path& b);

// Guards every root again (the first refusal is the error), orders them and drops each root that
// equals or lies inside one kept before it.
Result<std::vector<std::filesystem::path>> prepare_roots(const std::vector<std::filesystem::path>& roots);

}  // namespace larkspan::space
