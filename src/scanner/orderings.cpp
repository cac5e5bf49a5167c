/*
 * Compares paths and items in two ways: by paths::compare_key for order and for the same place,
 * and by component_key, built from the raw text, for item_rank's test whether an instance is its
 * own root.
 */
#include "scanner/orderings.hpp"

#include "paths/paths.hpp"

namespace larkspan::scanner {

bool path_before(const std::filesystem::path& a, const std::filesystem::path& b) {
  return paths::compare_key(a) < paths::compare_key(b);
}

// "/z" comes before "/a/b" here, which plain byte order would reverse.
bool key_length_before(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

int item_rank(const records::Item& item) {
  switch (item.kind) {
    case records::ItemKind::Version: return 0;
    case records::ItemKind::Instance: return same_components(item.path, item.root) ? 2 : 1;
    default: return 3;
  }
}

// Items of equal rank are equivalent, so only a stable sort keeps their previous order.
bool item_rank_before(const records::Item& a, const records::Item& b) { return item_rank(a) < item_rank(b); }

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return paths::compare_key(a) == paths::compare_key(b);
}

std::string component_key(const std::filesystem::path& path) {
  const std::string& text = path.native();
  std::string key;
  key.reserve(text.size());
  // "//a///b/" becomes "/a/b": the leading "/" is written once here, and runs of separators are
  // skipped below.
  if (!text.empty() && text.front() == '/') key.push_back('/');
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == '/') ++pos;
    if (pos >= text.size()) break;
    const std::size_t end = text.find('/', pos);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    // The first component gets no separator: the key is then empty (relative path) or already ends
    // in "/".
    if (!key.empty() && key.back() != '/') key.push_back('/');
    key.append(text, pos, stop - pos);
    pos = stop;
  }
  return key;
}

bool same_components(const std::filesystem::path& a, const std::filesystem::path& b) {
  return component_key(a) == component_key(b);
}

}  // namespace larkspan::scanner
