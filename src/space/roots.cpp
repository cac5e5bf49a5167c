/*
 * Reduces a list of roots to those that no other root contains. prepare_roots guards them, sorts
 * outer before inner with root_order_less, then keeps a root if none of the kept ones covers it.
 */
#include "space/roots.hpp"

#include <algorithm>
#include <string>

#include "paths/paths.hpp"

namespace larkspan::space {

namespace {

// Empty parts don't count: "/a/b/" yields "/", "a", "b" and an empty part, so it has 3 like
// "/a/b".
size_t component_count(const std::filesystem::path& path) {
  size_t count = 0;
  for (const std::filesystem::path& part : path) {
    if (!part.empty()) ++count;
  }
  return count;
}

}  // namespace

bool root_order_less(const std::filesystem::path& a, const std::filesystem::path& b) {
  const size_t ca = component_count(a);
  const size_t cb = component_count(b);
  // A folder has fewer components than what lies inside it, so it sorts first and one forward pass
  // finds nested roots.
  if (ca != cb) return ca < cb;
  return a.native() < b.native();  // std::string compares bytes as unsigned
}

Result<std::vector<std::filesystem::path>> prepare_roots(const std::vector<std::filesystem::path>& roots) {
  std::vector<std::filesystem::path> guarded;
  guarded.reserve(roots.size());
  for (const std::filesystem::path& root : roots) {
    Result<std::filesystem::path> checked = paths::guard_no_links(root);
    if (!checked) return checked.error();
    guarded.push_back(std::move(*checked));
  }
  std::stable_sort(guarded.begin(), guarded.end(), root_order_less);

  std::vector<std::filesystem::path> kept;
  std::vector<std::string> kept_keys;
  for (std::filesystem::path& root : guarded) {
    // The bytes themselves: two names that differ only in bytes that are not UTF-8 show one text.
    const std::string& key = root.native();
    const bool covered = std::any_of(kept_keys.begin(), kept_keys.end(), [&](const std::string& outer) {
      return key == outer || paths::is_inside(key, outer);
    });
    if (covered) continue;
    // Copied before the move below, because key refers to the string inside root.
    kept_keys.push_back(key);
    kept.push_back(std::move(root));
  }
  return kept;
}

}  // namespace larkspan::space
