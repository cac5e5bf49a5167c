/*
 * Builds items from a path's text, touching the disk only for the time. Both make_item overloads
 * get id and names from item_without_time; one then stats the path, the other uses metadata the
 * caller holds. Neither calls storable_path, so a caller has to ask that first.
 */
#include "scanner/make_item.hpp"

#include "content/metadata_fs.hpp"
#include "paths/paths.hpp"
#include "platform/path_text.hpp"

namespace larkspan::scanner {

bool storable_path(const std::filesystem::path& path, std::vector<std::string>& issues) {
  if (platform::is_valid_utf8(path.native())) return true;
  issues.push_back("名称不是有效的 UTF-8，已跳过：" + paths::display_text(path));
  return false;
}

std::string item_name(const std::filesystem::path& path) {
  // The last real name: a trailing separator or "." does not end the path's names.
  std::filesystem::path last;
  // Working on relative_path keeps the root out: "/" has no part here, while "/a/b/" and "/a/b/."
  // both end on "b".
  for (const std::filesystem::path& part : path.relative_path()) {
    if (part.empty() || part == ".") continue;
    last = part;
  }
  if (last.empty() || last == "..") return paths::display_text(path);
  return platform::lossy_utf8(last.native());
}

namespace {

records::Item item_without_time(records::ItemKind kind, std::filesystem::path path, std::filesystem::path root,
                                std::string source) {
  records::Item item;
  // Two spellings with the same comparison key get the same id within a kind; the kind's text in
  // front keeps it part of the identity.
  item.id = std::string(records::item_kind_index_text(kind)) + ":" + paths::compare_key(path);
  item.kind = kind;
  item.source = std::move(source);
  item.root = std::move(root);
  item.name = item_name(path);
  item.folder = item.name;
  item.ownership = std::string(kUnknownOwnership);
  // Moved last, because the id and the name above are still read from `path`.
  item.path = std::move(path);
  return item;
}

}  // namespace

records::Item make_item(records::ItemKind kind, std::filesystem::path path, std::filesystem::path root,
                        std::string source) {
  // The path's own time: the platform stats it through its parent without following a link.
  Result<platform::FileStat> stat = content::stat_no_follow(path);
  // `path` is given away here, so the stat has to come before this call.
  records::Item item = item_without_time(kind, std::move(path), std::move(root), std::move(source));
  if (stat) item.modified_ms = stat->mtime_ms;
  return item;
}

records::Item make_item(records::ItemKind kind, std::filesystem::path path, std::filesystem::path root,
                        std::string source, const platform::FileStat& listed) {
  records::Item item = item_without_time(kind, std::move(path), std::move(root), std::move(source));
  item.modified_ms = listed.mtime_ms;
  return item;
}

}  // namespace larkspan::scanner
