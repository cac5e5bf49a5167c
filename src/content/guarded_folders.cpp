#include "content/guarded_folders.hpp"

#include <algorithm>

#include "paths/paths.hpp"

namespace larkspan::content {

namespace {

// Folders kept open; the four metadata workers and the measuring thread work near one another.
constexpr std::size_t kKeptFolders = 8;

}  // namespace

std::optional<GuardedEntry> GuardedFolders::entry(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  const std::string& text = name.native();
  if (text.empty() || text == "." || text == "..") return std::nullopt;
  std::shared_ptr<const GuardedFolder> held = folder(path.parent_path());
  if (!held) return std::nullopt;
  Result<platform::FileStat> stat = held->dir.stat(text);
  if (!stat || stat->type == platform::EntryType::Symlink) return std::nullopt;
  return GuardedEntry{std::move(held), text, *stat};
}

std::shared_ptr<const GuardedFolder> GuardedFolders::folder(const std::filesystem::path& path) {
  const std::string& key = path.native();
  std::lock_guard lock(mutex_);
  auto found = std::find_if(recent_.begin(), recent_.end(), [&](const auto& kept) { return kept.first == key; });
  if (found != recent_.end()) {
    std::rotate(found, found + 1, recent_.end());
    return recent_.back().second;
  }

  // Opened under the lock: workers that reach a new folder together open it once.
  Result<std::filesystem::path> canonical = paths::guard_no_links(path);
  if (!canonical) return nullptr;
  Result<platform::DirHandle> dir = paths::open_dir_checked(*canonical);
  if (!dir) return nullptr;
  auto opened = std::make_shared<const GuardedFolder>(GuardedFolder{std::move(*canonical), std::move(*dir)});
  if (recent_.size() == kKeptFolders) recent_.erase(recent_.begin());
  recent_.emplace_back(key, opened);
  return opened;
}

}  // namespace larkspan::content
