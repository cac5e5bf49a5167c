#include "scanner/content_folder.hpp"

#include "content/metadata_fs.hpp"
#include "content/metadata_reading.hpp"
#include "paths/paths.hpp"
#include "platform/path_text.hpp"
#include "scanner/list_dir.hpp"
#include "scanner/make_item.hpp"

namespace larkspan::scanner {

namespace {

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

enum class Candidate { Folder, File, Neither };

Candidate candidate_of(const platform::FileStat& stat) {
  switch (stat.type) {
    case platform::EntryType::Directory: return Candidate::Folder;
    case platform::EntryType::File: return Candidate::File;
    // A FIFO, socket or device is no pack or mod, whatever its name (links never get here).
    default: return Candidate::Neither;
  }
}

bool file_accepted(records::ItemKind kind, std::string_view lower_name, const std::optional<std::string>& extension) {
  switch (kind) {
    case records::ItemKind::ResourcePack:
    case records::ItemKind::ShaderPack:
    case records::ItemKind::DataPack: return extension == "zip";
    case records::ItemKind::Mod: return extension == "jar" || lower_name.ends_with(".jar.disabled");
    default: return false;
  }
}

// The data-pack check of one candidate: true to accept it.
bool passes_data_pack_check(const ListedEntry& entry, const std::string& source, Discovery& discovery) {
  Result<bool> is_data_pack = content::read_pack_mcmeta(entry.path);
  if (is_data_pack) return *is_data_pack;
  const Error& error = is_data_pack.error();
  discovery.issues.push_back("数据包结构无法验证 " + paths::display_text(entry.path) + "：" + error.message());
  // A damaged archive is itself the content's fault and will not read better next time; a folder
  // that fails, an entry that vanished or a denied access keeps the source's older rows.
  const bool regular_file = entry.stat.type == platform::EntryType::File;
  if (!regular_file || content::is_permission_denied(error)) discovery.incomplete_sources.push_back(source);
  return false;
}

}  // namespace

void scan_content_folder(const std::filesystem::path& folder, records::ItemKind kind,
                         const std::filesystem::path& game_dir, const std::filesystem::path& root,
                         const std::string& source, const std::string& ownership, Discovery& discovery,
                         const CancelCheck& cancelled, const ListingLookup* listed) {
  // A missing content folder is normal.
  if (!content::stat_no_follow(folder)) return;
  if (Result<std::filesystem::path> guarded = paths::guard_no_links(folder); !guarded) {
    discovery.issues.push_back(guarded.error().message());
    discovery.incomplete_sources.push_back(source);
    return;
  }
  Result<platform::DirHandle> dir = paths::open_dir_checked(folder);
  if (!dir) {
    discovery.issues.push_back("内容目录不可访问：" + paths::display_text(folder));
    discovery.incomplete_sources.push_back(source);
    return;
  }
  std::optional<Listing> ahead;
  if (listed != nullptr && *listed) ahead = (*listed)(folder, discovery.issues);
  Listing listing = ahead ? std::move(*ahead) : list_entries(*dir, folder, discovery.issues);
  // Opened but not listed (an entry's metadata unreadable): the folder's older rows must stay.
  if (!listing.readable) discovery.incomplete_sources.push_back(source);

  // Entries of a content folder are never versions, so the version link is the same for all of
  // them: one look over the items found so far instead of one per entry.
  std::optional<std::string> version_id;
  std::optional<std::string> loader;
  if (const records::Item* version = version_of_game_dir(discovery.items, game_dir)) {
    version_id = version->version_id;
    loader = version->loader;
  }
  for (const ListedEntry& entry : listing.entries) {
    if (cancelled()) return;
    const std::string name = platform::lossy_utf8(entry.name);
    if (name.starts_with(kTemporaryPrefix)) continue;
    const std::string lower_name = ascii_lower(name);
    std::optional<std::string> extension;
    if (std::optional<std::string_view> ext = name_extension(name)) extension = ascii_lower(*ext);

    bool accepted = false;
    switch (candidate_of(entry.stat)) {
      case Candidate::Folder:
        accepted = kind != records::ItemKind::DataPack || passes_data_pack_check(entry, source, discovery);
        break;
      case Candidate::File:
        accepted = file_accepted(kind, lower_name, extension) &&
                   (kind != records::ItemKind::DataPack || passes_data_pack_check(entry, source, discovery));
        break;
      case Candidate::Neither: break;
    }
    if (!accepted || !storable_path(entry.path, discovery.issues)) continue;

    records::Item item = make_item(kind, entry.path, root, source, entry.stat);
    item.game_dir = game_dir;
    item.ownership = ownership;
    item.version_id = version_id;
    item.loader = loader;
    discovery.items.push_back(std::move(item));
  }
}

void scan_content_folder(const std::filesystem::path& folder, records::ItemKind kind,
                         const std::filesystem::path& game_dir, const std::filesystem::path& root,
                         const std::string& source, const std::string& ownership, Discovery& discovery,
                         const std::atomic<bool>& cancel) {
  scan_content_folder(folder, kind, game_dir, root, source, ownership, discovery,
                      CancelCheck([&cancel] { return cancel.load(); }));
}

}  // namespace larkspan::scanner
