#pragma once
// The start-up check of the index file: opened once (created or brought up to date), its pages
// checked, and a damaged file moved aside (never deleted) so that the program starts with a fresh one.

#include <filesystem>
#include <optional>
#include <string>

#include "records/error.hpp"

namespace larkspan::index {

struct IndexCheck {
  // Where the damaged file went (its "-wal" and "-shm" files beside it under the same name); a fresh
  // index now stands at the checked path.
  std::optional<std::filesystem::path> set_aside;
};

// Opens the index at `path` as index::open does and runs "PRAGMA quick_check", or the full
// "PRAGMA integrity_check" when a call on the file failed as damaged while the program ran (it left
// its mark beside the file; the mark is removed once the file is checked or set aside). A file that is not a
// database or whose content is damaged is moved aside with its journal files under a new name in the
// same folder, and a fresh index is created. Fails naming the file and what to do when it cannot be
// opened otherwise; a full disk is reported as a full disk. The file and its journal files are made
// the owner's alone (mode 0600).
Result<IndexCheck> check_index_file(const std::filesystem::path& path);

// Whether a call on the index at `path` failed as damaged since its last start-up check.
bool damage_marked(const std::filesystem::path& path);

// The notice, given once while the program runs, for an index that a call found damaged.
std::string damage_seen_notice();

// The notice for a damaged index moved aside to `set_aside`.
std::string damaged_index_notice(const std::filesystem::path& set_aside);

}  // namespace larkspan::index
