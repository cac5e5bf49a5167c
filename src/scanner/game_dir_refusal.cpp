#include "scanner/game_dir_refusal.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "paths/paths.hpp"

namespace larkspan::scanner {

namespace {

namespace fs = std::filesystem;

// The folders of the system hierarchy: none of them is a game folder itself.
constexpr std::array<std::string_view, 18> kSystemFolders = {"/",      "/bin", "/boot", "/dev",  "/etc",  "/home",
                                                             "/media", "/mnt", "/opt",  "/proc", "/root", "/run",
                                                             "/sbin",  "/srv", "/sys",  "/tmp",  "/usr",  "/var"};
// The system's own trees: nothing below them is a game folder either. A game folder below /mnt or
// /media (a second disk) or below the home folder is normal.
constexpr std::array<std::string_view, 12> kSystemTrees = {"/bin", "/boot", "/dev", "/etc", "/opt", "/proc",
                                                           "/run", "/sbin", "/srv", "/sys", "/usr", "/var"};

// The path's key and, when it resolves to another path (it is or passes a link), that one's key too.
void add_keys(const fs::path& path, std::vector<std::string>& keys) {
  keys.push_back(paths::compare_key(path.lexically_normal()));
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  if (!error) keys.push_back(paths::compare_key(resolved));
}

bool listed(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

GameDirRefusal::GameDirRefusal(const std::vector<records::Source>& sources, const std::optional<fs::path>& home) {
  for (std::string_view folder : kSystemFolders) add_keys(fs::path(folder), system_keys_);
  for (std::string_view tree : kSystemTrees) add_keys(fs::path(tree), system_tree_keys_);
  // "/lib", "/lib32", "/lib64", "/libx32" and whatever else of that family the system has.
  std::error_code error;
  for (fs::directory_iterator it("/", error), end; !error && it != end; it.increment(error)) {
    if (!it->path().filename().native().starts_with("lib")) continue;
    add_keys(it->path(), system_keys_);
    add_keys(it->path(), system_tree_keys_);
  }
  // The home folder and every folder that holds it.
  if (home && home->is_absolute()) {
    for (fs::path folder = home->lexically_normal();; folder = folder.parent_path()) {
      if (folder.filename().empty() && folder != folder.root_path()) continue;  // a trailing "/"
      add_keys(folder, system_keys_);
      if (folder == folder.root_path()) break;
    }
    std::error_code resolve_error;
    const fs::path resolved = fs::canonical(*home, resolve_error);
    for (fs::path folder = resolved; !resolve_error; folder = folder.parent_path()) {
      system_keys_.push_back(paths::compare_key(folder));
      if (folder == folder.root_path()) break;
    }
  }
  for (const records::Source& source : sources) {
    if (source.path.is_absolute()) add_keys(source.path, source_keys_);
  }
}

std::optional<std::string> GameDirRefusal::refusal(const fs::path& canonical, const std::string& written) const {
  const std::string key = paths::compare_key(canonical);
  const bool in_system_tree = std::any_of(system_tree_keys_.begin(), system_tree_keys_.end(),
                                          [&](const std::string& tree) { return paths::is_inside(key, tree); });
  if (listed(system_keys_, key) || in_system_tree) {
    return "gameDir 是系统目录或主目录，已跳过：" + written;
  }
  const bool holds_source = std::any_of(source_keys_.begin(), source_keys_.end(),
                                        [&](const std::string& source) { return paths::is_inside(source, key); });
  if (holds_source) return "gameDir 包含已添加的目录，已跳过：" + written;
  return std::nullopt;
}

std::optional<fs::path> home_from_environment() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return fs::path(home);
}

}  // namespace larkspan::scanner
