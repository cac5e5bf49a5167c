/*
 * Keeps a copy of given bytes in a file named after their digest, and words the notice about how
 * that went. The same bytes give the same name, so a repeated call finds the earlier copy and
 * existing_copy accepts it. A new copy is written and flushed under a pending name first and then
 * published without replacing anything.
 */
#include "app/settings_aside.hpp"

#include <cstdint>
#include <cstdio>

#include "paths/files.hpp"
#include "paths/paths.hpp"
#include "platform/fileops_publish.hpp"

namespace larkspan::app {

namespace {

constexpr mode_t kPrivateFile = 0600;
constexpr uint64_t kMaxKeptBytes = 64 * 1024 * 1024;

// FNV-1a: a stable name for the same bytes, not a protection against anything.
std::string digest_hex(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    // The product wraps modulo 2^64, as FNV-1a intends; the unsigned type makes that well defined.
    hash *= 1099511628211ull;
  }
  // Sixteen hex digits and the terminator; the zero padding keeps every name the same length.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// An existing copy must hold exactly these bytes.
Result<std::filesystem::path> existing_copy(const std::filesystem::path& path, std::string_view stored) {
  Result<std::string> bytes = files::read_capped(path, kMaxKeptBytes);
  if (!bytes) return bytes.error();
  // Reached when a copy was edited later or two documents share a digest; the file there is left
  // as it is.
  if (*bytes != stored) return Error("文件已存在且内容不同：" + paths::display_text(path));
  return path;
}

}  // namespace

Result<std::filesystem::path> keep_unreadable_settings(const std::filesystem::path& data_dir, std::string_view stored) {
  Result<std::filesystem::path> dir = paths::guard_no_links(data_dir);
  if (!dir) return dir.error();
  Result<platform::DirHandle> handle = paths::open_dir_checked(*dir);
  if (!handle) return handle.error();
  const std::string name = "settings-unreadable-" + digest_hex(stored) + ".json";
  const std::filesystem::path path = *dir / name;
  if (handle->stat(name)) return existing_copy(path, stored);
  Result<platform::PendingFile> pending = platform::PendingFile::create(*handle, kPrivateFile);
  if (!pending) return pending.error();
  if (Status written = pending->write_all(stored); !written) return written.error();
  if (Status flushed = pending->flush(); !flushed) return flushed.error();
  Result<bool> published = pending->publish(name);
  if (!published) return published.error();
  // Another writer took the name after the stat; its file is as good when the bytes match.
  if (!*published) return existing_copy(path, stored);
  return path;
}

std::string unreadable_settings_notice(const Result<std::filesystem::path>& kept) {
  if (!kept) return "设置无法读取，已改用默认设置；原设置未能另存：" + kept.error().chain();
  return "设置无法读取，已改用默认设置；原设置已原样保存在：" + paths::display_text(*kept);
}

}  // namespace larkspan::app
