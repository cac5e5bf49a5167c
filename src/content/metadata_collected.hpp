#pragma once
// The working record of one metadata reading: what the pack descriptor and the mod descriptors
// declared, in reading order, plus the problems met on the way.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspan::content {

// Notes a reading keeps; later ones are dropped.
inline constexpr std::size_t kMaxNotes = 16;

struct CollectedMetadata {
  std::vector<std::string> authors;
  std::vector<std::string> loaders;
  std::vector<std::string> compatibility;
  std::optional<std::string> preview_entry;
  std::vector<std::string> names;
  std::vector<std::string> ids;
  std::vector<std::string> versions;
  std::vector<std::string> descriptions;
  std::vector<std::string> read_files;
  std::vector<std::string> notes;

  void add_note(std::string note) {
    if (notes.size() < kMaxNotes) notes.push_back(std::move(note));
  }
};

}  // namespace larkspan::content
