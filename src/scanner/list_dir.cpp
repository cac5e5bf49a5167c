#include "scanner/list_dir.hpp"

#include <algorithm>

#include "paths/paths.hpp"

namespace larkspan::scanner {

namespace {

void add_unreadable(const std::filesystem::path& folder, const Error& error, std::vector<std::string>& issues) {
  issues.push_back("目录不可访问 " + paths::display_text(folder) + "：" + error.message());
}

}  // namespace

Listing list_entries(const std::filesystem::path& folder, std::vector<std::string>& issues) {
  Result<platform::DirHandle> dir = paths::open_dir_checked(folder);
  if (!dir) {
    add_unreadable(folder, dir.error(), issues);
    return Listing{};
  }
  return list_entries(*dir, folder, issues);
}

Listing list_entries(const platform::DirHandle& dir, const std::filesystem::path& folder,
                     std::vector<std::string>& issues) {
  Listing listing;
  const auto unreadable = [&](const Error& error) {
    add_unreadable(folder, error, issues);
    return listing;
  };
  Result<platform::FileStat> self = dir.stat_self();
  if (!self) return unreadable(self.error());
  // The platform reads every entry's metadata with the listing; an entry it cannot read fails the
  // whole listing, so the folder counts as unreadable rather than silently short.
  Result<std::vector<platform::DirEntry>> entries = dir.list();
  if (!entries) return unreadable(entries.error());

  listing.readable = true;
  for (platform::DirEntry& entry : *entries) {
    std::filesystem::path path = folder / entry.name;
    const bool link = entry.stat.type == platform::EntryType::Symlink;
    // A directory on another device is a mount point. Only directories are compared: on overlay
    // file systems a plain file may report the device of the layer it lives on.
    const bool mount_point = entry.stat.type == platform::EntryType::Directory && entry.stat.dev != self->dev;
    if (link || mount_point) {
      issues.push_back("跳过链接 / 重解析点：" + paths::display_text(path));
      continue;
    }
    listing.entries.push_back(ListedEntry{std::move(path), std::move(entry.name), entry.stat});
  }
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
  return listing;
}

std::vector<std::filesystem::path> list_dir(const std::filesystem::path& folder, std::vector<std::string>& issues) {
  Listing listing = list_entries(folder, issues);
  std::vector<std::filesystem::path> paths;
  paths.reserve(listing.entries.size());
  for (ListedEntry& entry : listing.entries) paths.push_back(std::move(entry.path));
  return paths;
}

std::optional<std::string_view> name_extension(std::string_view name) {
  if (name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::vector<std::filesystem::path> json_files(const std::vector<std::filesystem::path>& entries) {
  std::vector<std::filesystem::path> kept;
  for (const std::filesystem::path& entry : entries) {
    const std::filesystem::path name = entry.filename();
    const std::optional<std::string_view> extension = name_extension(name.native());
    if (extension == std::string_view("json")) kept.push_back(entry);
  }
  return kept;
}

}  // namespace larkspan::scanner
