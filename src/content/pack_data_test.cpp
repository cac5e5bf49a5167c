/*
 * Tells whether a pack holds both pack.mcmeta and a data directory, judging a zip by its entry
 * names and a folder by the file system. Without the descriptor the answer is false before data is
 * looked for.
 */
#include "content/metadata_fs.hpp"
#include "content/metadata_reading.hpp"
#include "paths/paths.hpp"

namespace larkspan::content {

Result<bool> read_pack_mcmeta(const std::filesystem::path& path) {
  Result<MetadataSource> source = check_archive(path, kPackMcmetaBudget);
  if (!source) return source.error();
  Result<std::optional<std::string>> descriptor = read_archive_entry(*source, "pack.mcmeta", kDescriptorCap);
  if (!descriptor) return descriptor.error();
  if (!descriptor->has_value()) return false;

  if (const ZipArchive* zip = source->zip()) {
    for (const ZipEntry& entry : zip->entries()) {
      // A zip need not list the directory itself, so a name below it, such as data/a.json, is
      // enough.
      if (entry.name.starts_with("data/")) return true;
    }
    return false;
  }

  const std::filesystem::path data = *source->folder_path() / "data";
  Result<platform::FileStat> stat = stat_no_follow(data);
  if (!stat) {
    // Only absence means false; another stat failure is passed on.
    if (is_not_found(stat.error())) return false;
    return stat.error();
  }
  Result<std::filesystem::path> resolved = paths::guard_no_links(data);
  if (!resolved) return resolved.error();
  Result<platform::FileStat> target = stat_no_follow(*resolved);
  return target && target->type == platform::EntryType::Directory;
}

}  // namespace larkspan::content
