/*
 * Creates, rechecks and looks up the mappings that tie an item to a launcher installation and a
 * target version. bind_manually checks the user's choice, builds the mapping and passes it through
 * validate_binding, so a new mapping meets the same conditions as one checked later. find_binding
 * only searches the given list and does not touch the disk, so a mapping it returns may be stale
 * until validate_binding has passed it.
 */
#include "launchers/bindings.hpp"

#include <string>

#include "launchers/entry_checks.hpp"
#include "paths/paths.hpp"

namespace larkspan::launchers {
namespace {

using records::Item;
using records::LaunchMapping;

// The names of a path: repeated separators, a trailing separator and "." components do not count;
// letter case does.
std::vector<std::string_view> components(const std::string& text) {
  // The views point into the caller's string, which must outlive the result. "/a//b/./c/" gives a,
  // b, c; ".." is kept as an ordinary name and not resolved.
  std::vector<std::string_view> names;
  std::string_view rest(text);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    std::string_view name = rest.substr(0, slash);
    if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    if (slash == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(slash + 1);
  }
  return names;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  // The leading slash leaves no name behind, so without the first test "/a/b" and "a/b" would
  // compare equal.
  return a.is_absolute() == b.is_absolute() && components(a.native()) == components(b.native());
}

bool same_key(const std::filesystem::path& a, const std::filesystem::path& b) {
  return paths::compare_key(a) == paths::compare_key(b);
}

}  // namespace

Status validate_binding(const LaunchMapping& mapping, const records::LauncherInstallation& installation,
                        const Item& version) {
  if (mapping.launcher_id != installation.id) {
    return Error("映射与启动器安装 ID 不一致");
  }
  // Both comparisons go through mapping.root, so passing them puts all three records under one
  // root.
  if (!same_key(mapping.root, installation.root) || !same_key(version.root, mapping.root)) {
    return Error("启动器、映射和版本属于不同的 Minecraft 根目录");
  }
  // The id is tested for presence before it is dereferenced. The path is compared name by name and
  // case-sensitively, not through compare_key as the roots are.
  if (version.kind != records::ItemKind::Version || !version.version_id || *version.version_id != mapping.version_id ||
      !same_path(version.path, mapping.version_path)) {
    return Error("映射中的实例 ID 或真实版本路径已经失效");
  }
  // Only the outcome of the two guards matters here; the guarded paths are dropped and the
  // comparisons use the stored ones.
  Result<std::filesystem::path> game_dir = paths::guard_no_links(mapping.game_dir);
  if (!game_dir.ok()) {
    return game_dir.error();
  }
  Result<std::filesystem::path> version_path = paths::guard_no_links(version.path);
  if (!version_path.ok()) {
    return version_path.error();
  }
  // A version without a game directory of its own sets no condition, so the mapping's directory
  // stands.
  if (version.game_dir && !same_key(*version.game_dir, mapping.game_dir)) {
    return Error("版本的实际独立游戏目录已改变，原映射失效");
  }
  return {};
}

Result<LaunchMapping> bind_manually(const Item& subject, const records::LauncherInstallation& installation,
                                    const Item& version, const std::filesystem::path& game_dir) {
  Result<std::filesystem::path> guarded = paths::guard_no_links(game_dir);
  if (!guarded.ok()) {
    return guarded.error();
  }
  if (!is_plain_directory(*guarded)) {
    return Error("游戏目录不可用");
  }
  // From here on the guarded form is compared and stored, not the path as it was passed in.
  if (subject.game_dir && !same_key(*subject.game_dir, *guarded)) {
    return Error("所选条目的实际游戏目录不能更改为另一个目录");
  }
  if (!same_key(subject.root, version.root)) {
    return Error("所选条目与目标版本来自不同根目录");
  }
  if (version.game_dir && !same_key(*version.game_dir, *guarded)) {
    return Error("目标版本的独立游戏目录与所选条目不同");
  }
  // Must come before the mapping is built, which dereferences the id.
  if (!version.version_id) {
    return Error("版本 JSON 缺少 id，不能猜测");
  }
  LaunchMapping mapping{
      .subject_id = subject.id,
      .launcher_id = installation.id,
      .root = version.root,
      .game_dir = *guarded,
      .version_id = *version.version_id,
      .version_path = version.path,
      .source = std::string(kManualBindingSource),
      .script = std::nullopt,
  };
  // Covers what was not tested above: the installation's root, the version's kind and the link
  // guard on the version's path.
  Status valid = validate_binding(mapping, installation, version);
  if (!valid.ok()) {
    return valid.error();
  }
  return mapping;
}

// The result points into `mappings`, so it is valid only until that vector is changed or
// destroyed.
const LaunchMapping* find_binding(const std::vector<LaunchMapping>& mappings, const Item& item,
                                  std::string_view launcher_id) {
  // With duplicates for the same subject and launcher, the earliest in the list wins.
  auto first_for = [&](std::string_view subject_id) -> const LaunchMapping* {
    for (const LaunchMapping& mapping : mappings) {
      if (mapping.subject_id == subject_id && mapping.launcher_id == launcher_id) {
        return &mapping;
      }
    }
    return nullptr;
  };
  if (const LaunchMapping* own = first_for(item.id)) {
    return own;
  }
  if (!item.game_dir) {
    return nullptr;
  }
  const std::string key = paths::compare_key(*item.game_dir);
  if (const LaunchMapping* instance = first_for("instance:" + key)) {
    return instance;
  }
  return first_for("version:" + key);
}

}  // namespace larkspan::launchers
