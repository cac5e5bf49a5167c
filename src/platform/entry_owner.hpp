#pragma once
// Who owns an entry and who may change it, read without following a link; and the text of a link.
// Used where a link is accepted only when nobody but the system and the user could have laid it.

#include <cstdint>
#include <filesystem>

#include "platform/dir_handle.hpp"
#include "records/error.hpp"

namespace larkspan::platform {

struct EntryOwner {
  EntryType type = EntryType::Other;
  uint32_t owner = 0;               // user id
  bool writable_by_others = false;  // the write bit for everyone else
  bool sticky = false;              // in a directory: only an entry's owner may rename or remove it
};

// The entry itself (lstat). A failure carries the system's error.
Result<EntryOwner> entry_owner(const std::filesystem::path& path);

// What a link points to, as written in the link. A failure carries the system's error.
Result<std::filesystem::path> link_text(const std::filesystem::path& path);

// The user the program runs as (its effective user id).
uint32_t running_user();

}  // namespace larkspan::platform
