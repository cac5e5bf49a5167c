/*
 * Turns a pack or mod source into a metadata reading and copies such a reading into an item. The
 * path is opened as an archive or folder, the kind selects the descriptor readers, and these fill
 * one working record with values and notes. The preview entry is checked once the readers are
 * done, and only then is the record joined into the final texts and status. Problems travel as
 * notes or status text, not as errors, so callers get a reading in each case.
 */
#include "content/metadata_reading.hpp"

#include "content/metadata_fs.hpp"
#include "content/metadata_text.hpp"
#include "content/pack_descriptor.hpp"
#include "paths/files.hpp"
#include "paths/paths.hpp"

namespace larkspan::content {
namespace {

using records::ItemKind;

// The pack icon: "pack.png" at the top of the archive, or a regular file pack.png in the folder.
bool has_pack_png(const MetadataSource& source) {
  // An archive is answered from its entries alone; the file-system checks below concern folders.
  if (const ZipArchive* zip = source.zip()) return zip->find("pack.png") != nullptr;
  const std::filesystem::path* folder = source.folder_path();
  if (folder == nullptr) return false;
  Result<std::filesystem::path> resolved = paths::guard_no_links(*folder / "pack.png");
  if (!resolved) return false;
  Result<platform::FileStat> stat = stat_no_follow(*resolved);
  // Only a regular file: a directory, a link, a FIFO, socket or device is no icon.
  return stat && stat->type == platform::EntryType::File;
}

void read_pack(MetadataSource& source, CollectedMetadata& collected) {
  // Three outcomes: an error becomes a note, found bytes go to the descriptor reader, and a
  // missing file adds nothing, which leaves the status to empty_status.
  Result<std::optional<std::string>> bytes = read_archive_entry(source, "pack.mcmeta", kDescriptorCap);
  if (!bytes) {
    collected.add_note("pack.mcmeta 不可读取：" + bytes.error().message());
  } else if (bytes->has_value()) {
    read_pack_descriptor(**bytes, collected);
  }
  // Checked whatever became of the descriptor, so a pack with an unreadable pack.mcmeta can still
  // show its icon.
  if (has_pack_png(source)) collected.preview_entry = "pack.png";
}

std::string_view empty_status(ItemKind kind) {
  switch (kind) {
    case ItemKind::Mod: return "未发现支持的模组元信息；ID、版本和加载器未知";
    case ItemKind::ShaderPack: return "未发现标准包元信息；光影版本和兼容性未知";
    default: return "未发现 pack.mcmeta；包描述和兼容性未知";
  }
}

}  // namespace

// Rejects absolute paths, colons, backslashes, NUL bytes and "." or ".." components, because the
// entry may later be appended to a folder path. For example "assets/Icon.PNG" passes, since the
// suffix is compared in lower case, while "a/../b.png" fails at its second component.
bool is_safe_icon_entry(std::string_view entry) {
  if (entry.empty() || entry.size() > 1024 || entry.front() == '/') return false;
  for (char c : entry) {
    if (c == '\0' || c == ':' || c == '\\') return false;
  }
  std::size_t start = 0;
  while (start <= entry.size()) {
    std::size_t end = entry.find('/', start);
    if (end == std::string_view::npos) end = entry.size();
    const std::string_view component = entry.substr(start, end - start);
    if (component == "." || component == "..") return false;
    start = end + 1;
  }
  if (entry.size() < 4) return false;
  std::string suffix(entry.substr(entry.size() - 4));
  for (char& c : suffix) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return suffix == ".png";
}

MetadataReading assemble_reading(CollectedMetadata collected, ItemKind kind) {
  MetadataReading reading;
  records::ContentMetadata& metadata = reading.metadata;
  metadata.description = clean_text(join_texts(collected.descriptions, "; "), 32768);
  metadata.declared_id = clean_text(join_texts(collected.ids, "; "), 32768);
  metadata.declared_version = clean_text(join_texts(collected.versions, "; "), 32768);
  metadata.authors = std::move(collected.authors);
  metadata.loaders = std::move(collected.loaders);
  metadata.compatibility = std::move(collected.compatibility);
  metadata.preview_entry = std::move(collected.preview_entry);
  reading.declared_name = clean_text(join_texts(collected.names, "; "), 32768);

  // Files read come first, then the notes; without files the notes stand alone, and the text by
  // kind appears only when both lists are empty.
  if (!collected.read_files.empty()) {
    std::vector<std::string> lines;
    lines.push_back("已读取 " + join_texts(collected.read_files, "、"));
    lines.insert(lines.end(), collected.notes.begin(), collected.notes.end());
    reading.status = join_texts(lines, "；");
  } else if (!collected.notes.empty()) {
    reading.status = join_texts(collected.notes, "；");
  } else {
    reading.status = std::string(empty_status(kind));
  }
  return reading;
}

MetadataReading parse_metadata(MetadataSource& source, ItemKind kind) {
  CollectedMetadata collected;
  switch (kind) {
    case ItemKind::ResourcePack:
    case ItemKind::ShaderPack:
    case ItemKind::DataPack: read_pack(source, collected); break;
    case ItemKind::Mod: read_mod_descriptors(source, collected); break;
    case ItemKind::World:
    case ItemKind::Version:
    case ItemKind::Instance: collected.add_note("此类型不使用内容包元信息"); break;
  }
  // The preview is dropped even when the note is not kept because 16 notes are already there.
  if (collected.preview_entry && !is_safe_icon_entry(*collected.preview_entry)) {
    collected.preview_entry.reset();
    collected.add_note("元信息图标路径不安全或不是 PNG，已忽略");
  }
  return assemble_reading(std::move(collected), kind);
}

MetadataReading read_file_metadata(const std::filesystem::path& path, ItemKind kind, GuardedFolders* folders) {
  Result<MetadataSource> source = check_archive(path, kItemMetadataBudget, folders);
  if (!source) {
    MetadataReading reading;
    reading.status = "元信息不可读取：" + source.error().message();
    return reading;
  }
  MetadataReading reading = parse_metadata(*source, kind);
  // Set after parsing, because parse_metadata returns a fresh reading that does not know the
  // opened file.
  reading.opened_file = source->opened_file();
  return reading;
}

std::optional<platform::FileStat> refresh_item_metadata(records::Item& item, GuardedFolders* folders) {
  MetadataReading reading = read_file_metadata(item.path, item.kind, folders);
  // An item keeps its present name when none is declared, whereas status and content are replaced
  // every time.
  if (reading.declared_name) item.name = std::move(*reading.declared_name);
  item.metadata_status = std::move(reading.status);
  item.content = std::move(reading.metadata);

  // Only a folder's icon is read here; an item that names none, or was read as an archive, needs no
  // look at its path.
  if (!item.content->preview_entry || reading.opened_file) return reading.opened_file;
  Result<platform::FileStat> stat = stat_no_follow(item.path);
  if (!stat || stat->type != platform::EntryType::Directory) return std::nullopt;

  const std::filesystem::path icon = item.path / *item.content->preview_entry;
  // The bytes are not stored: the read only decides whether the item gets an icon path.
  Result<std::string> bytes = files::read_capped(icon, kIconCap);
  if (!bytes) return std::nullopt;
  Result<platform::FileStat> icon_stat = stat_no_follow(icon);
  // A failed stat here costs only the time; the icon is still set.
  item.preview_modified_ms = icon_stat ? icon_stat->mtime_ms : std::nullopt;
  item.icon = icon;
  return std::nullopt;
}

}  // namespace larkspan::content
