/*
 * Answers a folder's listing from tasks read ahead for its parent. add keeps each task under its
 * path; listing finds the root that is the folder's parent, takes its listing, then takes the
 * folder's own task from the children and converts the entries. A nullopt means there is no answer
 * here, and `issues` is then unchanged.
 */
#include "scanner/read_ahead_listings.hpp"

#include <algorithm>

#include "paths/paths.hpp"

namespace larkspan::scanner {

void ReadAheadListings::add(std::filesystem::path canonical, std::shared_ptr<ListingTask> task) {
  // ListingPool::read_ahead returns null for a directory already being read; such a root is not
  // kept.
  if (task) roots_.emplace_back(std::move(canonical), std::move(task));
}

std::optional<Listing> ReadAheadListings::listing(const std::filesystem::path& folder, std::vector<std::string>& issues) {
  const std::filesystem::path parent = folder.parent_path();
  const std::filesystem::path filename = folder.filename();
  const std::string& name = filename.native();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const auto root = std::find_if(roots_.begin(), roots_.end(), [&](const auto& held) { return held.first == parent; });
  if (root == roots_.end()) return std::nullopt;

  // take may wait for a pool thread or read the directory on this one, so the entries are complete
  // afterwards.
  const ListingTask& top = pool_.take(root->second);
  if (top.open_error || top.list_error) return std::nullopt;
  std::shared_ptr<ListingTask> child;
  // `children` has a slot per Directory entry only: with a file, folder A, a link and folder B, B
  // is children[1].
  std::size_t directories = 0;
  for (const WalkEntry& entry : top.entries) {
    if (entry.kind != WalkEntry::Kind::Directory) continue;
    if (top.name(entry) == name) {
      child = top.children[directories];
      break;
    }
    ++directories;
  }
  // Null when the name is not among the directories, or when its task was left out at the depth
  // limit.
  if (!child) return std::nullopt;
  const ListingTask& listed = pool_.take(child);
  if (listed.open_error || listed.list_error) return std::nullopt;

  Listing out;
  out.readable = true;
  out.entries.reserve(listed.entries.size());
  for (const WalkEntry& entry : listed.entries) {
    std::filesystem::path path = folder / listed.name(entry);
    platform::FileStat stat;
    switch (entry.kind) {
      case WalkEntry::Kind::Link:
      case WalkEntry::Kind::OtherDevice:
        issues.push_back("跳过链接 / 重解析点：" + paths::display_text(path));
        // Continues the loop over the entries, so a link or mount is reported but not listed.
        continue;
      case WalkEntry::Kind::Directory: stat.type = platform::EntryType::Directory; break;
      case WalkEntry::Kind::File: stat.type = platform::EntryType::File; break;
      case WalkEntry::Kind::Other: stat.type = platform::EntryType::Other; break;
    }
    stat.size = entry.size;
    if (entry.mtime_ms != WalkEntry::kNoTime) stat.mtime_ms = entry.mtime_ms;
    out.entries.push_back(ListedEntry{std::move(path), std::string(listed.name(entry)), stat});
  }
  std::sort(out.entries.begin(), out.entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
  return out;
}

}  // namespace larkspan::scanner
