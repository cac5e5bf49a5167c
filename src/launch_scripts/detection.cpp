/*
 * Looks for the launcher's last script at up to two places, accepts the first one whose single
 * java line names the binding's version and game directory, and stores its bytes as a private
 * copy. detect_latest_launch drives the work: it reads a candidate into memory, matches_binding
 * judges those bytes, and keep_script_copy writes the same bytes, so what was judged is what is
 * kept. Copies are named by content hash, which lets repeated detections of an unchanged script
 * share one file.
 */
#include "launch_scripts/detection.hpp"

#include <blake3.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>

#include "paths/files.hpp"
#include "paths/paths.hpp"
#include "platform/dir_handle.hpp"
#include "platform/file_mode.hpp"
#include "platform/fileops_publish.hpp"
#include "platform/os_error.hpp"
#include "platform/path_text.hpp"

namespace larkspan::launch_scripts {
namespace {

namespace fs = std::filesystem;

// The copies are the user's alone, and each must run as the program it is: a script with an
// interpreter line starts, a Windows batch file fails with the system's own error.
constexpr mode_t kCopiesFolderMode = 0700;
constexpr mode_t kCopyMode = 0700;

std::string_view drop_byte_order_marks(std::string_view text) {
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // U+FEFF is not white space to the patterns, so a mark left in front would keep a quoted java
  // command on the first line from matching; the loop also takes off repeated marks.
  while (text.starts_with(kBom)) {
    text.remove_prefix(kBom.size());
  }
  return text;
}

// A CR counts as part of the line end only before an LF: "a\r\nb\r" gives "a" and "b\r". A text
// that ends in LF adds no empty last line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (lf != std::string_view::npos && line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (lf == std::string_view::npos) {
      break;
    }
    text.remove_prefix(lf + 1);
  }
  return lines;
}

// Whether the candidate's bytes start exactly the binding's version in its game directory.
bool matches_binding(std::string_view bytes, const records::LaunchMapping& mapping) {
  if (!platform::is_valid_utf8(bytes)) {
    return false;
  }
  const std::vector<std::string_view> java_lines = java_command_lines(drop_byte_order_marks(bytes));
  // With two java lines it would be unclear which one starts the game, so any count but one is
  // refused.
  if (java_lines.size() != 1) {
    return false;
  }
  const std::optional<std::string> version = unique_argument_value(java_lines[0], version_argument_pattern());
  const std::optional<std::string> game_dir = unique_argument_value(java_lines[0], game_dir_argument_pattern());
  if (!version || !game_dir || *version != mapping.version_id) {
    return false;
  }
  const fs::path game_dir_path(*game_dir);
  if (!game_dir_path.is_absolute()) {
    return false;
  }
  return same_path_key(paths::guard_no_links(game_dir_path), mapping.game_dir);
}

Error copy_error(const Error& cause) { return Error("无法保存自动识别的启动脚本副本", cause); }

// Compares an existing copy with the bytes at hand, and gives it the mode of a new copy (copies made
// by earlier versions could not be run).
Status check_existing_copy(const platform::DirHandle& folder, const std::string& name, std::string_view bytes) {
  // The comparison and the mode change both go through this descriptor, so they act on the same
  // file even if the name is replaced in between.
  Result<platform::UniqueFd> file = folder.open_file(name);
  if (!file.ok()) {
    return file.error();
  }
  Result<std::string> existing = files::read_capped_fd(file->get(), kScriptCap, folder.path() / name);
  if (!existing.ok()) {
    return existing.error();
  }
  // The name is the hash of the content, so a difference means the file no longer holds what its
  // name promises; it is reported and left as it is.
  if (*existing != bytes) {
    return Error("已有自动启动脚本副本内容不同，请手动检查程序数据目录");
  }
  return platform::set_file_mode(file->get(), kCopyMode);
}

}  // namespace

// The line @"C:\jre\bin\javaw.exe" -Xmx2G matches. A bare java.exe does not, as a folder separator
// must precede the name, nor does a path after "rem ", as the unquoted form cannot span a space.
const Pattern& java_command_pattern() {
  static const Pattern pattern(R"re((?i)^\s*@?(?:"[^"\r\n]+[\\/]javaw?\.exe"|[^\s"]+[\\/]javaw?\.exe)\s)re");
  return pattern;
}

// Group 1 is a quoted value, which may hold spaces, and group 2 a bare one. White space must
// follow the option name, so "--versionType release" is not taken for a version.
const Pattern& version_argument_pattern() {
  static const Pattern pattern(R"re((?:^|\s)--version\s+(?:"([^"\r\n]+)"|([^\s"]+)))re");
  return pattern;
}

// Shares the group layout of the version pattern, which unique_argument_value relies on.
const Pattern& game_dir_argument_pattern() {
  static const Pattern pattern(R"re((?:^|\s)--gameDir\s+(?:"([^"\r\n]+)"|([^\s"]+)))re");
  return pattern;
}

std::vector<std::string_view> java_command_lines(std::string_view text) {
  std::vector<std::string_view> found;
  for (std::string_view line : lines_of(text)) {
    if (java_command_pattern().matches(line)) {
      found.push_back(line);
    }
  }
  return found;
}

std::optional<std::string> unique_argument_value(std::string_view line, const Pattern& pattern) {
  std::optional<Pattern::Match> first = pattern.search(line);
  if (!first) {
    return std::nullopt;
  }
  // Searching on from the end of the first match finds a repeated option; two occurrences give no
  // value, even when they agree.
  if (pattern.search(line, first->end)) {
    return std::nullopt;
  }
  std::optional<std::string_view> value;
  if (first->groups.size() > 1 && first->groups[1]) {
    value = first->groups[1];
  } else if (first->groups.size() > 2 && first->groups[2]) {
    value = first->groups[2];
  }
  // The batch interpreter treats these characters specially, so a text such as %VER% is not the
  // value the program would receive.
  if (!value || value->find_first_of("^!%") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(*value);
}

bool same_path_key(const Result<fs::path>& guarded, const fs::path& path) {
  return guarded.ok() && paths::compare_key(*guarded) == paths::compare_key(path);
}

std::string blake3_hex(std::string_view bytes) {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  blake3_hasher_update(&hasher, bytes.data(), bytes.size());
  uint8_t digest[BLAKE3_OUT_LEN];
  blake3_hasher_finalize(&hasher, digest, BLAKE3_OUT_LEN);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * BLAKE3_OUT_LEN);
  // The high four bits come first: 0xAF gives 10 and 15, so "af".
  for (uint8_t byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0xF];
  }
  return hex;
}

Result<fs::path> keep_script_copy(const fs::path& data_dir, std::string_view bytes) {
  Result<fs::path> guarded_data = paths::guard_no_links(data_dir);
  if (!guarded_data.ok()) {
    return guarded_data.error();
  }
  Result<platform::DirHandle> data = paths::open_dir_checked(*guarded_data);
  if (!data.ok()) {
    return data.error();
  }
  Status made = platform::ensure_child_directory(*data, kCopiesFolder, kCopiesFolderMode);
  if (!made.ok()) {
    return made.error();
  }
  Result<fs::path> guarded_folder = paths::guard_no_links(*guarded_data / kCopiesFolder);
  if (!guarded_folder.ok()) {
    return guarded_folder.error();
  }
  Result<platform::DirHandle> folder = paths::open_dir_checked(*guarded_folder);
  if (!folder.ok()) {
    return copy_error(folder.error());
  }

  const std::string name = blake3_hex(bytes) + ".bat";
  const fs::path copy_path = *guarded_folder / name;
  // A failed stat, whatever its cause, leads on to creating the file; publishing then settles
  // whether the name is free.
  Result<platform::FileStat> present = folder->stat(name);
  if (present.ok()) {
    Status same = check_existing_copy(*folder, name, bytes);
    if (!same.ok()) {
      return same.error();
    }
    return copy_path;
  }

  Result<platform::PendingFile> pending = platform::PendingFile::create(*folder, kCopyMode);
  if (!pending.ok()) {
    return copy_error(pending.error());
  }
  Status written = pending->write_all(bytes);
  if (!written.ok()) {
    return written.error();
  }
  Status flushed = pending->flush();
  if (!flushed.ok()) {
    return flushed.error();
  }
  Result<bool> published = pending->publish(name);
  if (!published.ok()) {
    return copy_error(published.error());
  }
  if (!*published) {
    // Another detection published the same name in the meantime.
    Status same = check_existing_copy(*folder, name, bytes);
    if (!same.ok()) {
      return same.error();
    }
  }
  return copy_path;
}

Result<std::optional<records::LaunchScript>> detect_latest_launch(const records::LauncherInstallation& installation,
                                                                  const records::LaunchMapping& mapping,
                                                                  const fs::path& data_dir) {
  if (mapping.launcher_id != installation.id ||
      paths::compare_key(mapping.root) != paths::compare_key(installation.root)) {
    return Error("脚本关联与所选启动器或根目录不一致");
  }
  if (installation.kind == records::LauncherKind::Hmcl) {
    return std::optional<records::LaunchScript>();
  }
  Result<fs::path> working_dir = paths::guard_no_links(installation.working_dir);
  if (!working_dir.ok()) {
    return working_dir.error();
  }

  std::vector<fs::path> candidates{*working_dir / kLatestLaunch};
  // An executable without a folder part would give a relative candidate, looked up in this
  // process's own current directory.
  if (installation.executable.has_parent_path()) {
    candidates.push_back(installation.executable.parent_path() / kLatestLaunch);
  }
  std::set<std::string> tried;
  for (const fs::path& candidate : candidates) {
    if (!tried.insert(paths::compare_key(candidate)).second) {
      continue;
    }
    // An unreadable or unsuitable candidate just passes the turn to the next one; failing to keep
    // the copy below ends the detection with an error.
    Result<std::string> bytes = files::read_capped(candidate, kScriptCap);
    if (!bytes.ok() || !matches_binding(*bytes, mapping)) {
      continue;
    }
    Result<fs::path> copy = keep_script_copy(data_dir, *bytes);
    if (!copy.ok()) {
      return copy.error();
    }
    return std::optional<records::LaunchScript>(records::LaunchScript{*copy, *working_dir});
  }
  return std::optional<records::LaunchScript>();
}

}  // namespace larkspan::launch_scripts
