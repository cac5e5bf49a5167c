#pragma once
// What the settings and the index say about where file operations may work: the registered roots
// and game directories, the protected locations and the journal folder; and the location rules
// every source and target passes before anything is read or written.

#include <filesystem>
#include <vector>

#include "records/error.hpp"
#include "records/item.hpp"
#include "records/settings.hpp"

namespace larkspan::operations {

// One location of the context: the path as stored, and its canonical (link-free) form when the path
// exists (else the stored path again). Rules test a location in both forms.
struct ContextPath {
  std::filesystem::path stored;
  std::filesystem::path canonical;
};

struct OperationContext {
  std::vector<ContextPath> roots;
  std::vector<ContextPath> game_dirs;
  std::vector<ContextPath> protected_paths;
  std::filesystem::path data_dir;  // canonical
  std::filesystem::path journal_dir;
};

// The context for one preview, run or history request. `home` is the user's home folder (HOME),
// absent when unset. Fails only when the data directory does not pass the link guard.
Result<OperationContext> load_context(const records::Settings& settings, const std::vector<records::Item>& instances,
                                      const std::filesystem::path& data_dir,
                                      const std::optional<std::filesystem::path>& home);
// The same, taking the home folder from the environment.
Result<OperationContext> load_context(const records::Settings& settings, const std::vector<records::Item>& instances,
                                      const std::filesystem::path& data_dir);

// Whether `path` is `base` or lies below it (comparison keys).
bool contains_path(const std::filesystem::path& base, const std::filesystem::path& path);
inline bool is_same_or_inside(const std::filesystem::path& path, const std::filesystem::path& base) {
  return contains_path(base, path);
}

// The path's canonical form unless it is, or contains, a protected location, a Minecraft root or its
// "versions", a whole game directory (allowed itself with `allow_instance`) or a content container.
Result<std::filesystem::path> check_not_protected(const OperationContext& context, const std::filesystem::path& path,
                                                  bool allow_instance);

// The canonical path of an item (not a version) that sits exactly in the content folder of its
// registered game directory that its kind calls for.
Result<std::filesystem::path> check_item_location(const OperationContext& context, const records::Item& item);

// The canonical target parent: the content folder its kind calls for, or for a backup any existing
// folder outside the registered directories.
Result<std::filesystem::path> check_target_parent(const OperationContext& context, records::ItemKind kind,
                                                  const std::filesystem::path& target, bool is_backup);

}  // namespace larkspan::operations
