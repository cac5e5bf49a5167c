#pragma once
// Snapshots: the exact description of a file or folder tree at one moment (every folder and file with
// size, modification time and full BLAKE3 digest), and the two ways of comparing them.

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "records/error.hpp"
#include "records/operation.hpp"

namespace larkspan::operations {

inline constexpr std::size_t kMaxSnapshotEntries = 100000;
inline constexpr std::size_t kChunkBytes = 262144;

struct SnapshotOptions {
  // Leave out a plain file "session.lock" directly in the root folder (the root is a world).
  bool world_root = false;
};

// Walks the tree at `root` (a file or a folder) without following any link and without entering
// another file system, hashes every file, and returns the entries sorted by the comparison key of
// their relative paths (the root first).
Result<std::vector<records::Entry>> snapshot_tree(const std::filesystem::path& root, const std::atomic<bool>& cancel,
                                                  SnapshotOptions options = {});

// Same length and, position by position, the same relative path, folder flag, size and digest.
bool entries_match(const std::vector<records::Entry>& a, const std::vector<records::Entry>& b);
// Position by position, every field equal (times included). Callers compare the lengths first.
bool entries_equal(const std::vector<records::Entry>& a, const std::vector<records::Entry>& b);

// The options for a unit of this kind.
inline SnapshotOptions snapshot_options_for(records::ItemKind kind) {
  return SnapshotOptions{kind == records::ItemKind::World};
}

// The BLAKE3 digest as 64 lower-case hexadecimal digits.
std::string hex_digest(const unsigned char (&digest)[32]);

}  // namespace larkspan::operations
