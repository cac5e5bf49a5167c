#pragma once
// The settings document, stored as compact JSON in the single row of table `settings`.

#include "index/index.hpp"
#include "records/settings.hpp"

namespace larkspan::index {

// The stored settings, or the defaults while no row exists. A document that cannot be read is an error
// (no defaults are substituted and nothing is written).
Result<records::Settings> load_settings(Index& index);

// Replaces the stored document in one statement. A settings value that cannot be written leaves the
// stored row untouched.
Status save_settings(Index& index, const records::Settings& settings);

}  // namespace larkspan::index
