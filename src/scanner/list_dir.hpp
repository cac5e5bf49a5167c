#pragma once
// The one way discovery lists a folder: links (and mount points, which would lead onto another
// file system) are left out with an issue, the rest comes sorted by name.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_handle.hpp"

namespace larkspan::scanner {

// One kept entry of a listing, with the metadata the listing read for it (links not followed).
struct ListedEntry {
  std::filesystem::path path;
  std::string name;  // raw bytes of the last component
  platform::FileStat stat;
};

struct Listing {
  // False when the folder could not be opened or read; the entries are then empty.
  bool readable = false;
  std::vector<ListedEntry> entries;
};

// Lists `folder` one level deep. An unreadable folder gives "目录不可访问 {}：{e}"; a link or mount
// point gives "跳过链接 / 重解析点：{}" and is left out. Entries are sorted by the bytes of their names
// (code point order for UTF-8: upper case before lower case).
Listing list_entries(const std::filesystem::path& folder, std::vector<std::string>& issues);

// The same listing of a folder the caller has already opened (through paths::open_dir_checked), so
// that a folder checked and listed is opened once.
Listing list_entries(const platform::DirHandle& dir, const std::filesystem::path& folder,
                     std::vector<std::string>& issues);

// The paths of list_entries.
std::vector<std::filesystem::path> list_dir(const std::filesystem::path& folder, std::vector<std::string>& issues);

// The text after the last "." of a name; none for a name without a dot, a name whose only dot is
// its first character, and "..". Returned as it stands (no case change).
std::optional<std::string_view> name_extension(std::string_view name);

// The paths whose extension is exactly "json" (byte for byte, so "1.20.1.JSON" is not one).
std::vector<std::filesystem::path> json_files(const std::vector<std::filesystem::path>& entries);

}  // namespace larkspan::scanner
