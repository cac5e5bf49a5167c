#pragma once
// The size of an instance that an incremental refresh takes from the index instead of walking it
// again: its stored total, less the stored sizes of the items inside it that hold the changed paths,
// plus their new sizes. A change lies inside an instance whenever anything of its content changes,
// and its walk covers the whole game directory; the items around the changes are measured anyway.
//
// The figure is derived only when it is what the walk would count: every changed path inside the
// instance either lies where the instance's own rules count nothing (a game root's "versions", the
// top-level JSON and JAR of any other instance) or inside a world, pack or mod that this run measures
// again or finds gone; no item inside the instance is new unless it holds such a change; the stored
// figures are present, of available rows, and add up. Otherwise the instance is walked as in a full
// refresh.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "records/item.hpp"
#include "scanner/size_measure.hpp"

namespace larkspan::scanner {

// What a run knows of an item that may hold a changed path of an instance.
struct SubItemCandidate {
  enum class Role : uint8_t {
    Measured,    // discovered again and measured by this run
    Vanished,    // known, not discovered again, and gone
    Unmeasured,  // known, but neither measured by this run nor gone
  };
  std::string id;
  records::ItemKind kind = records::ItemKind::World;
  std::filesystem::path path;
  Role role = Role::Unmeasured;
  bool is_new = false;  // discovered, and not among the known items
};

// One item whose stored size leaves the instance's total and whose new size (none when it vanished
// or is new) joins it.
struct SubItemPart {
  std::string id;
  bool vanished = false;
  bool is_new = false;
};

struct InstanceSizePlan {
  std::vector<SubItemPart> parts;  // the outermost items holding the changes, each once
};

// The items of a run in a form the plans look up quickly: by the exact components of their paths.
class SubItemIndex {
 public:
  explicit SubItemIndex(std::vector<SubItemCandidate> candidates);
  // The outermost world, pack or mod that is `path` or holds it, below `instance_key` (a component key).
  const SubItemCandidate* outermost_holder(const std::string& path_key, const std::string& instance_key) const;
  const std::vector<SubItemCandidate>& candidates() const { return candidates_; }
  // Whether more than one candidate carries this id (two spellings that differ only in letter case).
  bool id_repeated(const std::string& id) const;

 private:
  std::vector<SubItemCandidate> candidates_;
  std::unordered_map<std::string, std::size_t> by_path_;  // component key -> candidate of a full-size kind
  std::unordered_map<std::string, int> id_count_;
};

// The plan for an instance (`path`, whether it is its root's own game directory) of a run with these
// changed paths, or nothing when the instance must be walked.
std::optional<InstanceSizePlan> plan_instance_size(const std::filesystem::path& path, bool path_is_root,
                                                   const std::vector<std::filesystem::path>& changed,
                                                   const SubItemIndex& items);

// A size as the index holds it for an item.
struct StoredSize {
  std::optional<uint64_t> bytes;
  bool complete = false;
  bool available = false;
};

// The instance's stored total less the stored sizes of the plan's parts that were known (`stored`,
// in the order of the parts; ignored for new parts). Nothing when a figure is missing, belongs to an
// unavailable row or lies at the largest value, or when the parts add up to more than the total: the
// stored figures do not agree, and the instance is walked.
std::optional<SizeTotal> stored_rest(const StoredSize& instance, const InstanceSizePlan& plan,
                                     const std::vector<std::optional<StoredSize>>& stored);

// The rest plus the parts' new sizes (`measured`, in the order of the parts; ignored for vanished
// parts): complete only when the rest and every new size are. Nothing when a part that is still
// there has no new size (its measurement failed).
std::optional<SizeTotal> derived_total(const SizeTotal& rest, const InstanceSizePlan& plan,
                                       const std::vector<std::optional<SizeTotal>>& measured);

}  // namespace larkspan::scanner
