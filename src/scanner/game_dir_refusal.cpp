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

constexpr std::array<std::string_view, 11> kSystemFolders = {"/",     "/etc", "/usr", "/bin", "/sbin", "/proc",
                                                             "/sys",  "/dev", "/boot", "/run", "/var"};

// The path's key and, when it resolves to another path (it is or passes a link), that one's key too.
void add_keys(const fs::path& path, std::vector<std::string>& keys) {
  keys.push_back(paths::compare_key(path.lexically_normal()));
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  if (!error) keys.push_back(paths::compare_key(resolved));
}

}  // namespace

GameDirRefusal::GameDirRefusal(const std::vector<records::Source>& sources, const std::optional<fs::path>& home) {
  for (std::string_view folder : kSystemFolders) add_keys(fs::path(folder), system_keys_);
  // "/lib", "/lib32", "/lib64", "/libx32" and whatever else of that family the system has.
  std::error_code error;
  for (fs::directory_iterator it("/", error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().native().starts_with("lib")) add_keys(it->path(), system_keys_);
  }
  if (home && home->is_absolute()) add_keys(*home, system_keys_);
  for (const records::Source& source : sources) {
    if (source.path.is_absolute()) add_keys(source.path, source_keys_);
  }
}

std::optional<std::string> GameDirRefusal::refusal(const fs::path& canonical, const std::string& written) const {
  const std::string key = paths::compare_key(canonical);
  if (std::find(system_keys_.begin(), system_keys_.end(), key) != system_keys_.end()) {
    return "gameDir 是系统目录或主目录，已跳过：" + written;
  }
  const bool holds_source = std::any_of(source_keys_.begin(), source_keys_.end(), [&](const std::string& source) {
    return paths::is_inside(source, key);
  });
  if (holds_source) return "gameDir 包含已添加的目录，已跳过：" + written;
  return std::nullopt;
}

std::optional<fs::path> home_from_environment() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return fs::path(home);
}

}  // namespace larkspan::scanner
