#pragma once
// The item of one path as discovery and the file operations first build it: id, names and the
// path's own modification time; everything else empty until the callers and the refresh fill it.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dir_handle.hpp"
#include "records/item.hpp"

namespace larkspan::scanner {

inline constexpr std::string_view kUnknownOwnership = "未识别实例";

// Never fails: an unreadable time leaves `modified_ms` empty.
records::Item make_item(records::ItemKind kind, std::filesystem::path path, std::filesystem::path root,
                        std::string source);
// The same for an entry of a listing: the metadata the listing read (links not followed) gives the
// time, so the path is not looked up again.
records::Item make_item(records::ItemKind kind, std::filesystem::path path, std::filesystem::path root,
                        std::string source, const platform::FileStat& listed);

// Whether an item of `path` can be stored: the index keeps paths as UTF-8 text, so a name in another
// encoding (Latin-1, GBK) cannot become an item. Such a path adds the issue
// "名称不是有效的 UTF-8，已跳过：{}".
bool storable_path(const std::filesystem::path& path, std::vector<std::string>& issues);

// The last component of `path` as text (invalid UTF-8 as U+FFFD); the whole path as text when it
// has none (a root, or a path ending in "..").
std::string item_name(const std::filesystem::path& path);

}  // namespace larkspan::scanner
