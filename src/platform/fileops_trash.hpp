#pragma once
// The desktop's trash (the freedesktop.org trash layout), written by the program itself: an item
// goes into the trash on its own device, where it is restorable with any file manager.
//
//   - the home trash, <data home>/Trash, when it lies on the item's device;
//   - else <top>/.Trash/<uid> when <top>/.Trash is a real folder (not a link) with the sticky bit;
//   - else <top>/.Trash-<uid>, created with mode 0700 when missing;
// where <top> is the top directory of the item's mount. Per-user trash folders must be folders of
// this user; links are never followed below the data home.
//
// Moving an item in writes its information first, complete and flushed, under a temporary name
// (".larkspan-…") in the trash folder itself, beside files/ and info/, and links it to
// "info/<name>.trashinfo" (never replacing), so that the information is never seen half-written and
// no other trash client finds a stray file in info/; then it renames the item into files/<name> in
// one rename that refuses to replace anything, and only then drops the temporary name. On a name
// clash another name is chosen, the same for both. The item is never copied and never deleted: when
// the rename fails, only the information just written is removed again. A run killed on the way
// leaves its temporary name next to the information; tidy_trash (run by the next move into that
// trash, and by the program at start-up and before it reads its history) removes both when the item
// never arrived.
//
// Fault seam: each attempt to rename an item into the trash counts one FaultStep::Trash step, and the
// information's write and the flushes count Write and Flush steps (platform/fileops_fault.hpp); the
// armed step fails as if the system had failed with EIO, or ends the process there.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dir_handle.hpp"
#include "records/error.hpp"

namespace larkspan::platform {

// Where the trashes of one user are.
struct TrashPlaces {
  // The data home ($XDG_DATA_HOME, else $HOME/.local/share); absent: no home trash.
  std::optional<std::filesystem::path> data_home;
  uid_t uid = 0;
};

// The places of the user running the program, from the environment.
TrashPlaces trash_places_from_environment();

// An open trash: its files and info folders, and the top directory that relative paths in its
// information files start from (absent for the home trash, whose paths are absolute).
struct TrashDir {
  std::filesystem::path root;
  DirHandle dir;  // the trash folder itself
  DirHandle files;
  DirHandle info;
  std::optional<std::filesystem::path> top;
};

// The outcome of looking for a trash: the trash, or why none on the item's device can be used
// (`problem` holds the last system error met on the way, if any).
struct TrashSearch {
  std::optional<TrashDir> trash;
  std::optional<Error> problem;
};

// Finds (creating what the layout allows to create) the trash for the item at `item`, a canonical
// path on device `dev`.
TrashSearch find_trash(const std::filesystem::path& item, dev_t dev, const TrashPlaces& places);

// Where an item went.
struct TrashedItem {
  std::filesystem::path files_path;
  std::filesystem::path info_path;
  // Set when the item is in the trash but the folders could not all be flushed to disk afterwards.
  std::optional<Error> unflushed;
};

// The exact lines of an information file.
std::string trash_info_text(const std::string& encoded_path, const std::string& deletion_date);
// A path percent-encoded as the information file's Path= value (bytes outside A-Z a-z 0-9 - _ . ~ /
// become %XX).
std::string percent_encode_path(const std::string& bytes);

// Removes what runs killed while moving an item into this trash left: each temporary information file
// of ours that no live run holds, and the information file linked to it when its item never arrived
// in files/. Information that cannot be proven ours is left alone. Best effort: what cannot be tidied
// now stays for the next time.
void tidy_trash(const TrashDir& trash);

// The user's trashes that exist already: the home trash, and the top-directory trashes of the devices
// holding the paths `on_devices_of`. Nothing is created.
std::vector<TrashDir> existing_trashes(const TrashPlaces& places,
                                       const std::vector<std::filesystem::path>& on_devices_of);

// Moves the entry `name` of `parent` (the item at canonical path `item`) into `trash`. The entry
// must still be the object `expected` (same device and inode, not a link) right before the rename.
Result<TrashedItem> put_in_trash(const TrashDir& trash, const DirHandle& parent, const std::string& name,
                                 const std::filesystem::path& item, const FileStat& expected);

}  // namespace larkspan::platform
