#pragma once
// The orderings of paths and items that the refresh and the watcher share: all of them work on the
// comparison key of a path, never on its raw spelling, except the item rank's own-root test.

#include <filesystem>
#include <string>
#include <string_view>

#include "records/item.hpp"

namespace larkspan::scanner {

// Plain lexicographic order of the comparison keys (bytes compared unsigned); a directory sorts
// before everything below it.
bool path_before(const std::filesystem::path& a, const std::filesystem::path& b);

// Shorter keys first; keys of equal length in byte order. Ancestors come before descendants.
bool key_length_before(std::string_view a, std::string_view b);

// Version 0, an instance that is not its root's own game directory 1, the root's own game
// directory 2, every other kind 3.
int item_rank(const records::Item& item);
bool item_rank_before(const records::Item& a, const records::Item& b);

// Two paths are the same place when their comparison keys are equal.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// Equality as sequences of path components: repeated or trailing separators do not matter, "."
// components and letter case do.
bool same_components(const std::filesystem::path& a, const std::filesystem::path& b);

// The path's components joined by single "/" (a leading "/" kept): the form same_components compares.
std::string component_key(const std::filesystem::path& path);

}  // namespace larkspan::scanner
