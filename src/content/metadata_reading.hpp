#pragma once
// What a resource pack, shader pack, data pack or mod declares about itself, read within fixed
// budgets: its content metadata, a one-line status for the user, the declared display name; the
// icon of a pack or mod on demand, and the data-pack test.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "content/metadata_collected.hpp"
#include "content/metadata_source.hpp"
#include "records/error.hpp"
#include "records/item.hpp"

namespace larkspan::content {

// Read budgets per opened pack or mod, and caps per entry.
inline constexpr std::uint64_t kPackMcmetaBudget = 1024 * 1024;
inline constexpr std::uint64_t kItemMetadataBudget = 4 * 1024 * 1024;
inline constexpr std::uint64_t kIconReadBudget = 6 * 1024 * 1024;
inline constexpr std::uint64_t kDescriptorCap = 1024 * 1024;
inline constexpr std::uint64_t kIconCap = 2 * 1024 * 1024;

struct MetadataReading {
  records::ContentMetadata metadata;
  std::string status;
  std::optional<std::string> declared_name;
  // The metadata of the archive's file as opened for the reading; absent for a folder and for a file
  // that was not opened or failed the archive check.
  std::optional<platform::FileStat> opened_file;
};

// Reads the pack descriptor or the mod descriptors of an opened source (using up its budget) and
// assembles the reading. Never fails: problems become notes in the status.
MetadataReading parse_metadata(MetadataSource& source, records::ItemKind kind);

// Opens `path` with the archive check and a 4 MiB budget and reads it; a source that cannot be opened
// gives empty metadata and the status "元信息不可读取：{error}". `folders` as for check_archive.
MetadataReading read_file_metadata(const std::filesystem::path& path, records::ItemKind kind,
                                   GuardedFolders* folders = nullptr);

// Re-reads an item's metadata into it: name (when declared), metadata_status and content; a folder
// item whose preview entry can be read also gets its icon path and the icon's time. `folders` as for
// check_archive. Returns the reading's opened_file, so that the caller need not look at the file again.
std::optional<platform::FileStat> refresh_item_metadata(records::Item& item, GuardedFolders* folders = nullptr);

// The icon bytes of a pack or mod, when its metadata names an icon entry that reads within 2 MiB and
// begins like a PNG of 1 to 1024 by 1 to 1024 pixels; otherwise nothing.
std::optional<std::string> read_archive_icon(const std::filesystem::path& path, records::ItemKind kind);

// The data-pack test: a pack.mcmeta and a `data` folder (an entry under "data/" in an archive).
Result<bool> read_pack_mcmeta(const std::filesystem::path& path);

// The checks on icon bytes that read_archive_icon applies.
bool looks_like_icon_png(std::string_view bytes);

// Whether a preview entry is a safe relative path ending in ".png".
bool is_safe_icon_entry(std::string_view entry);

// Reads the four mod descriptors of a source into `collected`.
void read_mod_descriptors(MetadataSource& source, CollectedMetadata& collected);

// Turns the working record into the reading (joined texts, the status by kind).
MetadataReading assemble_reading(CollectedMetadata collected, records::ItemKind kind);

}  // namespace larkspan::content
