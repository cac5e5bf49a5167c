#pragma once
// One content folder of a game directory (resourcepacks, mods, shaderpacks or a world's datapacks):
// which of its entries are content of that kind, one item each.

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>

#include "records/item.hpp"
#include "scanner/discovery.hpp"

namespace larkspan::scanner {

// The prefix of the program's own temporary names; such entries are never content.
inline constexpr std::string_view kTemporaryPrefix = ".larkspan-";

// Lists `folder` (as joined by the caller, not yet guarded) and appends an item of `kind` for every
// accepted entry to `discovery`, with `game_dir`, `root`, `source` and `ownership`, and the version
// fields of the version whose game directory is `game_dir`. Problems become issues; a folder that
// could not be read (or a data pack whose check failed) marks `source` incomplete.
void scan_content_folder(const std::filesystem::path& folder, records::ItemKind kind,
                         const std::filesystem::path& game_dir, const std::filesystem::path& root,
                         const std::string& source, const std::string& ownership, Discovery& discovery,
                         const std::atomic<bool>& cancel);
// With `listed`, the folder's listing is taken from it when it has one (the folder is still checked
// and opened as without).
void scan_content_folder(const std::filesystem::path& folder, records::ItemKind kind,
                         const std::filesystem::path& game_dir, const std::filesystem::path& root,
                         const std::string& source, const std::string& ownership, Discovery& discovery,
                         const CancelCheck& cancelled, const ListingLookup* listed = nullptr);

}  // namespace larkspan::scanner
