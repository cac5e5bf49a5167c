/*
 * Files the fields of one declared mod into the collected lists through push_unique, passing over
 * absent fields.
 */
#include "content/metadata_text.hpp"
#include "content/mod_descriptors.hpp"

namespace larkspan::content {
namespace {

// The prefix keeps equal values of different mods apart, which push_unique would otherwise merge:
// version 1.2 of ids a and b becomes "a: 1.2" and "b: 1.2".
std::string qualified(const std::optional<std::string>& id, const std::string& value, bool several) {
  if (!several) return value;
  return (id ? *id : std::string("未声明 ID")) + ": " + value;
}

}  // namespace

void add_declared_mod(CollectedMetadata& collected, const std::optional<std::string>& id,
                      const std::optional<std::string>& name, const std::optional<std::string>& version,
                      const std::optional<std::string>& description, bool several) {
  if (name) push_unique(collected.names, *name);
  if (version) push_unique(collected.versions, qualified(id, *version, several));
  if (description) push_unique(collected.descriptions, qualified(id, *description, several));
  if (id) push_unique(collected.ids, *id);
}

}  // namespace larkspan::content
