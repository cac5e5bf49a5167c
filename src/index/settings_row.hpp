#pragma once
// The settings document, stored as compact JSON in the single row of table `settings`.

#include <optional>
#include <string>

#include "index/index.hpp"
#include "records/settings.hpp"

namespace larkspan::index {

// The stored settings, or the defaults while no row exists. A document that cannot be read is an error
// (no defaults are substituted and nothing is written).
Result<records::Settings> load_settings(Index& index);

// The stored settings as the controller starts with them: a document that cannot be read as settings
// (not JSON, not an object, wrong types, an unknown kind, invalid UTF-8) gives the defaults, with the
// reason and the row's bytes exactly as stored so that they can be kept aside. The row is not changed.
struct StartSettings {
  records::Settings settings;
  std::optional<Error> unreadable;
  std::string stored;  // the unreadable row's bytes
};
// A failure of the database itself is still an error.
Result<StartSettings> load_start_settings(Index& index);

// Replaces the stored document in one statement. A settings value that cannot be written leaves the
// stored row untouched.
Status save_settings(Index& index, const records::Settings& settings);

}  // namespace larkspan::index
