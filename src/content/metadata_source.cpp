/*
 * Opens a path as a metadata source, either a checked ZIP archive or a folder, and reads single
 * named members from it under a size cap. check_archive finds the entry through an opened parent
 * folder, and the entry's type decides which sort of source is made. read_archive_entry then
 * validates the name, lowers the cap to the remaining budget and passes the request to the archive
 * or folder reader. Both readers return an empty optional for a missing member and an error for
 * one that cannot be read, and they charge the budget only after a successful read.
 */
#include "content/metadata_source.hpp"

#include <cerrno>

#include "content/archive_check.hpp"
#include "content/archive_file_input.hpp"
#include "content/zip_format.hpp"
#include "paths/files.hpp"
#include "paths/paths.hpp"
#include "platform/dir_handle.hpp"
#include "platform/os_error.hpp"

namespace larkspan::content {
namespace {

Error text(std::string_view message) { return Error(std::string(message)); }

// Whether an error of the platform says that the path, or a folder on its way, does not exist.
bool is_not_found(const Error& error) {
  // An error that wraps a cause is not counted as "missing", even if its own text matches.
  return error.cause() == nullptr && (error.message() == platform::os_error(ENOENT).message() ||
                                      error.message() == platform::os_error(ENOTDIR).message());
}

Result<std::optional<std::string>> read_archive_member(MetadataSource& source, const ZipArchive& zip,
                                                       std::string_view name, uint64_t cap) {
  const ZipEntry* entry = zip.find(name);
  if (entry == nullptr) {
    return std::optional<std::string>();
  }
  // Opened ahead of the refusal and cap checks, so a member that fails here is reported as
  // unreadable whatever its type or size.
  Result<uint64_t> data_offset = zip.open_entry(*entry);
  if (!data_offset) {
    return Error(std::string(archive_text::kEntryUnreadable), data_offset.error());
  }
  if (entry->encrypted() || entry->is_directory() || entry->is_link()) {
    return text(archive_text::kRefusedEntry);
  }
  // Sizes declared in the archive are tested before any content is read. The extra 64 KiB allows
  // for data that grows slightly when compressed: with a cap of 1048576 bytes, up to 1114112
  // compressed bytes are accepted.
  if (entry->uncompressed_size > cap || entry->compressed_size > cap + 65536) {
    return text(archive_text::kOverCap);
  }
  // Asking for one byte beyond the cap lets the size test below tell content of exactly cap bytes
  // from longer content, whatever size the entry declared.
  Result<std::string> content = zip.read_content(*entry, *data_offset, cap + 1);
  if (!content) {
    return Error(std::string(archive_text::kContentDamaged), content.error());
  }
  if (content->size() > cap) {
    return text(archive_text::kOverCap);
  }
  source.spend(content->size());
  return std::optional<std::string>(std::move(content).value());
}

// Whether `name` exists below the folder, its last component read without following a link. A
// missing file, or a missing folder (or a file) on its way, means "no such entry"; a link on the way
// is left to the capped read's link guard, which refuses it.
Result<bool> folder_member_exists(const std::filesystem::path& folder, std::string_view name) {
  Result<platform::DirHandle> dir = paths::open_dir_checked(folder);
  if (!dir) {
    if (is_not_found(dir.error())) {
      return false;
    }
    return dir.error();
  }
  size_t start = 0;
  while (true) {
    const size_t slash = name.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string_view component = name.substr(start, last ? std::string_view::npos : slash - start);
    if (!component.empty()) {
      Result<platform::FileStat> stat = dir->stat(component);
      if (!stat) {
        if (is_not_found(stat.error())) {
          return false;
        }
        return stat.error();
      }
      // A last component counts as existing whatever its type, so a directory or link of that name
      // leads to the read and its error, not to "no such entry".
      if (last || stat->type == platform::EntryType::Symlink) {
        return true;
      }
      if (stat->type != platform::EntryType::Directory) {
        return false;
      }
      Result<platform::DirHandle> child = dir->open_dir(component);
      if (!child) {
        return child.error();
      }
      // From here on, lookups are relative to the child folder.
      dir = std::move(child).value();
    }
    start = slash + 1;
  }
}

Result<std::optional<std::string>> read_folder_member(MetadataSource& source, const std::filesystem::path& folder,
                                                      std::string_view name, uint64_t cap) {
  // Asked first so that absence becomes an empty optional; after this, a failed read is an error.
  Result<bool> exists = folder_member_exists(folder, name);
  if (!exists) {
    return exists.error();
  }
  if (!*exists) {
    return std::optional<std::string>();
  }
  Result<std::string> bytes = files::read_capped(folder / std::string(name), cap);
  if (!bytes) {
    return bytes.error();
  }
  source.spend(bytes->size());
  return std::optional<std::string>(std::move(bytes).value());
}

}  // namespace

MetadataSource MetadataSource::archive(ZipArchive archive, uint64_t budget, std::optional<platform::FileStat> opened) {
  return MetadataSource(std::move(archive), budget, opened);
}

MetadataSource MetadataSource::folder(std::filesystem::path resolved, uint64_t budget) {
  return MetadataSource(std::move(resolved), budget, std::nullopt);
}

namespace {

// The source of an entry of an opened folder, given the entry's metadata read through that folder.
Result<MetadataSource> open_entry(const platform::DirHandle& parent, const std::string& name,
                                  const platform::FileStat& stat, const std::filesystem::path& resolved, uint64_t budget) {
  // A folder needs no check of its contents here, whereas a file must pass the ZIP structure check
  // before it becomes a source.
  if (stat.type == platform::EntryType::Directory) {
    return MetadataSource::folder(resolved, budget);
  }
  if (stat.type != platform::EntryType::File) {
    return text(archive_text::kNotFileOrFolder);
  }
  // The size comes from the check of the opened file: the archive is read through that descriptor.
  Result<platform::OpenedFile> opened = parent.open_file_with_stat(name);
  if (!opened) {
    return opened.error();
  }
  // This one stat supplies both the size for the archive input and the opened-file metadata that
  // callers get back, so the two agree.
  const platform::FileStat file = opened->stat;
  Result<ZipArchive> archive = check_zip_structure(file_input(std::move(opened->fd), file.size));
  if (!archive) {
    return archive.error();
  }
  return MetadataSource::archive(std::move(archive).value(), budget, file);
}

}  // namespace

Result<MetadataSource> check_archive(const std::filesystem::path& path, uint64_t budget, GuardedFolders* folders) {
  if (folders != nullptr) {
    // An entry found among the guarded folders brings its stat and opened parent with it, which
    // saves the link guard and lookup below; otherwise the ordinary way is taken.
    if (std::optional<GuardedEntry> entry = folders->entry(path)) {
      return open_entry(entry->folder->dir, entry->name, entry->stat, entry->canonical(), budget);
    }
  }
  Result<std::filesystem::path> resolved = paths::guard_no_links(path);
  if (!resolved) {
    return resolved.error();
  }
  const std::filesystem::path name = resolved->filename();
  if (name.empty()) {
    return MetadataSource::folder(*resolved, budget);  // the root directory
  }
  // The type lookup and the later open go through this same handle, so both refer to one folder
  // even if its path is renamed in between.
  Result<platform::DirHandle> parent = paths::open_dir_checked(resolved->parent_path());
  if (!parent) {
    return parent.error();
  }
  Result<platform::FileStat> stat = parent->stat(name.native());
  if (!stat) {
    return stat.error();
  }
  return open_entry(*parent, name.native(), *stat, *resolved, budget);
}

Result<std::optional<std::string>> read_archive_entry(MetadataSource& source, std::string_view name, uint64_t cap) {
  if (!zip::is_safe_requested_name(name)) {
    return text(archive_text::kUnsafeRequest);
  }
  // With 300 KiB of budget left and a cap of 1 MiB, the member may have at most 300 KiB; reads
  // from one source thus share its budget.
  const uint64_t effective_cap = std::min(source.budget(), cap);
  if (const ZipArchive* zip = source.zip()) {
    return read_archive_member(source, *zip, name, effective_cap);
  }
  return read_folder_member(source, *source.folder_path(), name, effective_cap);
}

}  // namespace larkspan::content
