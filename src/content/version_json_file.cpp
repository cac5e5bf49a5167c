/*
 * Reads a version file under the size cap and summarises it, turning a read error into a status
 * text.
 */
#include "content/version_json.hpp"
#include "paths/files.hpp"

namespace larkspan::content {

VersionSummary read_version_json(const std::filesystem::path& path) {
  Result<std::string> bytes = files::read_capped(path, kVersionJsonCap);
  if (!bytes) return unreadable_version_json(bytes.error().message());
  return summarize_version_json(*bytes);
}

}  // namespace larkspan::content
