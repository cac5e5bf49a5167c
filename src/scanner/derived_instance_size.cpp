#include "scanner/derived_instance_size.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "content/metadata_fs.hpp"
#include "paths/paths.hpp"
#include "scanner/list_dir.hpp"
#include "scanner/orderings.hpp"

namespace larkspan::scanner {

namespace {

using records::ItemKind;

constexpr uint64_t kLargest = std::numeric_limits<uint64_t>::max();

// The kinds whose size is everything below their path, as an instance's walk counts it there.
bool counts_whole_path(ItemKind kind) {
  return kind == ItemKind::World || kind == ItemKind::ResourcePack || kind == ItemKind::Mod ||
         kind == ItemKind::ShaderPack || kind == ItemKind::DataPack;
}

// Whether `child` (a component key) lies strictly below `parent`.
bool below(std::string_view child, std::string_view parent) {
  if (parent == "/") return child.size() > 1 && child.front() == '/';
  return child.size() > parent.size() + 1 && child.starts_with(parent) && child[parent.size()] == '/';
}

// The components of `child` below `parent` (which it lies below).
std::vector<std::string_view> components_below(std::string_view child, std::string_view parent) {
  std::string_view rest = child.substr(parent == "/" ? 1 : parent.size() + 1);
  std::vector<std::string_view> parts;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    parts.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return parts;
}

enum class Place { Counted, Excluded, Unsure };

// Where a changed path below the instance lies for the instance's own walk: counted, left out by the
// instance's rules, or a top-level entry whose kind decides and cannot be told now.
Place place_in_instance(const std::filesystem::path& changed, const std::vector<std::string_view>& below_instance,
                        bool path_is_root, const std::filesystem::path& instance) {
  if (path_is_root) {
    if (below_instance.front() != "versions") return Place::Counted;
    if (below_instance.size() > 1) return Place::Excluded;
    // The folder itself: left out as a plain folder on the instance's file system; as a file it
    // counts, and as a link or a mounted folder it makes the instance's size a lower bound.
    Result<platform::FileStat> stat = content::stat_no_follow(changed);
    Result<platform::FileStat> own = content::stat_no_follow(instance);
    if (stat && own && stat->type == platform::EntryType::Directory && stat->dev == own->dev) return Place::Excluded;
    return Place::Unsure;
  }
  if (below_instance.size() != 1) return Place::Counted;
  const std::optional<std::string_view> extension = name_extension(below_instance.front());
  if (!extension || (*extension != "jar" && *extension != "json")) return Place::Counted;
  // A top-level JSON or JAR file counts nothing; a folder of that name does, and a link lowers the bound.
  Result<platform::FileStat> stat = content::stat_no_follow(changed);
  if (!stat) return content::is_not_found(stat.error()) ? Place::Excluded : Place::Unsure;
  if (stat->type == platform::EntryType::File || stat->type == platform::EntryType::Other) return Place::Excluded;
  return Place::Unsure;
}

uint64_t saturating_add(uint64_t a, uint64_t b) { return a > kLargest - b ? kLargest : a + b; }

}  // namespace

SubItemIndex::SubItemIndex(std::vector<SubItemCandidate> candidates) : candidates_(std::move(candidates)) {
  by_path_.reserve(candidates_.size());
  for (std::size_t i = 0; i < candidates_.size(); ++i) {
    const SubItemCandidate& candidate = candidates_[i];
    ++id_count_[candidate.id];
    if (counts_whole_path(candidate.kind)) by_path_.emplace(component_key(candidate.path), i);
  }
}

const SubItemCandidate* SubItemIndex::outermost_holder(const std::string& path_key,
                                                       const std::string& instance_key) const {
  // The path's ancestors below the instance, from the outermost inwards, the path itself last.
  std::size_t end = instance_key == "/" ? 1 : instance_key.size() + 1;
  while (end <= path_key.size()) {
    std::size_t next = path_key.find('/', end);
    if (next == std::string::npos) next = path_key.size();
    auto found = by_path_.find(path_key.substr(0, next));
    if (found != by_path_.end()) return &candidates_[found->second];
    end = next + 1;
  }
  return nullptr;
}

bool SubItemIndex::id_repeated(const std::string& id) const {
  auto found = id_count_.find(id);
  return found != id_count_.end() && found->second > 1;
}

std::optional<InstanceSizePlan> plan_instance_size(const std::filesystem::path& path, bool path_is_root,
                                                   const std::vector<std::filesystem::path>& changed,
                                                   const SubItemIndex& items) {
  const std::string instance_key = component_key(path);
  const std::string instance_compare = paths::compare_key(path);
  InstanceSizePlan plan;
  std::unordered_set<std::string> part_keys;  // component keys of the parts' paths
  for (const std::filesystem::path& change : changed) {
    const std::string compare = paths::compare_key(change);
    const bool inside = paths::is_inside(compare, instance_compare);
    if (!inside) {
      // A change that is the instance or holds it covers all of it; one elsewhere is none of its business.
      if (compare == instance_compare || paths::is_inside(instance_compare, compare)) return std::nullopt;
      continue;
    }
    const std::string key = component_key(change);
    // Inside by the comparison key but spelled otherwise: which folder it names is not certain.
    if (!below(key, instance_key)) return std::nullopt;
    const Place place = place_in_instance(change, components_below(key, instance_key), path_is_root, path);
    if (place == Place::Excluded) continue;
    if (place == Place::Unsure) return std::nullopt;
    const SubItemCandidate* holder = items.outermost_holder(key, instance_key);
    // In no world, pack or mod (the instance's own folder, "config", "logs"): only a walk knows.
    if (holder == nullptr || items.id_repeated(holder->id)) return std::nullopt;
    const std::string holder_key = component_key(holder->path);
    // A top-level item of an instance that is not its root could be a JSON or JAR file it leaves out.
    if (!path_is_root && components_below(holder_key, instance_key).size() < 2) return std::nullopt;
    if (holder->role == SubItemCandidate::Role::Unmeasured) return std::nullopt;
    if (part_keys.insert(holder_key).second) {
      plan.parts.push_back(SubItemPart{holder->id, holder->role == SubItemCandidate::Role::Vanished, holder->is_new});
    }
  }
  // An item that is new without a change around it appeared unseen (while nothing watched): what else
  // changed then is unknown.
  for (const SubItemCandidate& candidate : items.candidates()) {
    if (!candidate.is_new) continue;
    if (!paths::is_inside(paths::compare_key(candidate.path), instance_compare)) continue;
    const std::string key = component_key(candidate.path);
    if (!below(key, instance_key)) return std::nullopt;
    if (path_is_root && components_below(key, instance_key).front() == "versions") continue;
    const SubItemCandidate* holder = items.outermost_holder(key, instance_key);
    if (holder == nullptr || !part_keys.contains(component_key(holder->path))) return std::nullopt;
  }
  return plan;
}

std::optional<SizeTotal> stored_rest(const StoredSize& instance, const InstanceSizePlan& plan,
                                     const std::vector<std::optional<StoredSize>>& stored) {
  if (!instance.bytes || !instance.available || *instance.bytes == kLargest) return std::nullopt;
  if (stored.size() != plan.parts.size()) return std::nullopt;
  uint64_t parts = 0;
  for (std::size_t i = 0; i < plan.parts.size(); ++i) {
    if (plan.parts[i].is_new) continue;
    const std::optional<StoredSize>& part = stored[i];
    if (!part || !part->bytes || !part->available || *part->bytes == kLargest) return std::nullopt;
    parts = saturating_add(parts, *part->bytes);
    if (parts == kLargest) return std::nullopt;
  }
  if (parts > *instance.bytes) return std::nullopt;
  return SizeTotal{*instance.bytes - parts, instance.complete};
}

std::optional<SizeTotal> derived_total(const SizeTotal& rest, const InstanceSizePlan& plan,
                                       const std::vector<std::optional<SizeTotal>>& measured) {
  if (measured.size() != plan.parts.size()) return std::nullopt;
  SizeTotal total = rest;
  for (std::size_t i = 0; i < plan.parts.size(); ++i) {
    if (plan.parts[i].vanished) continue;
    if (!measured[i]) return std::nullopt;
    total.bytes = saturating_add(total.bytes, measured[i]->bytes);
    total.complete = total.complete && measured[i]->complete;
  }
  return total;
}

}  // namespace larkspan::scanner
