/*
 * Builds the inputs for a scan and picks apart the Discovery that comes back. The item look-ups
 * return pointers into Discovery::items, not copies, so the Discovery has to outlive them and its
 * item list must not change while they are in use.
 */
#pragma once
// Helpers shared by the scanner tests: sources, version JSON texts and item look-ups.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "records/item.hpp"
#include "records/settings.hpp"
#include "scanner/discovery.hpp"

namespace larkspan::scanner::test {

inline records::Source root_source(const std::filesystem::path& path) {
  return records::Source{path, records::SourceKind::Root, std::nullopt};
}

inline records::Source custom_source(const std::filesystem::path& path,
                                     std::optional<std::filesystem::path> associated_root = std::nullopt) {
  return records::Source{path, records::SourceKind::Custom, std::move(associated_root)};
}

// A version JSON with an id, the version it builds on and, optionally, a Fabric loader library.
inline std::string version_json(const std::string& id, const std::string& inherits = "", bool fabric = false) {
  // The texts go in without JSON escaping, so they must not hold quotes or backslashes. Id a with
  // inherits b gives {"id":"a","inheritsFrom":"b"}.
  std::string text = "{\"id\":\"" + id + "\"";
  if (!inherits.empty()) text += ",\"inheritsFrom\":\"" + inherits + "\"";
  if (fabric) text += ",\"libraries\":[{\"name\":\"net.fabricmc:fabric-loader:0.15.0\"}]";
  return text + "}";
}

inline std::vector<const records::Item*> items_of(const Discovery& d, records::ItemKind kind) {
  std::vector<const records::Item*> found;
  for (const records::Item& item : d.items) {
    if (item.kind == kind) found.push_back(&item);
  }
  return found;
}

inline const records::Item* find_item(const Discovery& d, records::ItemKind kind, const std::filesystem::path& path) {
  for (const records::Item& item : d.items) {
    // The path is compared as it is stored, without resolving links or case, so a test has to
    // spell it the way the scan does. The first match wins.
    if (item.kind == kind && item.path == path) return &item;
  }
  return nullptr;
}

inline std::vector<std::string> names_of(const std::vector<const records::Item*>& items) {
  std::vector<std::string> names;
  for (const records::Item* item : items) names.push_back(item->name);
  return names;
}

inline bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace larkspan::scanner::test
