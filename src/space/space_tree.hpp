#pragma once
// The storage analysis tree: nodes for files and directories below node 0 ("全部来源"),
// with byte totals per content category.
//
// A tree holds up to 100,000 nodes, so a node stays small: its texts (name, label, item id and the
// entry name its path is made of) live in one text store of the tree, and its path is not kept but
// rebuilt from the chain of its parents when someone asks for it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace larkspan::space {

// Most nodes a tree ever holds, whatever the budget.
inline constexpr uint64_t kMaxNodes = 100000;

enum class SpaceCategory : uint8_t { World = 0, ResourcePack = 1, Mod = 2, ShaderPack = 3, DataPack = 4, Other = 5 };
inline constexpr size_t kCategoryCount = 6;

// The label the storage page shows for a category ("存档", "资源包", ...).
std::string_view category_label(SpaceCategory category);

// A text in a tree's text store: `size` bytes from `offset`.
struct TextRef {
  uint32_t offset = 0;
  uint32_t size = 0;
};

// One node. Its texts are read through the tree (SpaceTree::name, label, item_id, path).
struct SpaceNode {
  std::vector<uint64_t> children;  // in the order they were added
  uint64_t bytes = 0;
  uint64_t omitted = 0;
  uint32_t parent = 0;  // node 0 is its own parent
  SpaceCategory category = SpaceCategory::Other;
  bool complete = true;
  bool is_dir = false;
  bool has_item_id = false;
  TextRef name;
  TextRef label;
  TextRef item_id;
  // The raw bytes of the last component of the node's path; for a child of node 0, its whole path.
  TextRef entry;
};

struct SpaceTree {
  std::vector<SpaceNode> nodes;
  uint64_t bytes[kCategoryCount] = {0, 0, 0, 0, 0, 0};
  uint64_t files = 0;
  uint64_t skipped = 0;
  bool cancelled = false;

  std::string_view name(uint64_t node) const { return text(nodes[node].name); }
  std::string_view label(uint64_t node) const { return text(nodes[node].label); }
  std::optional<std::string_view> item_id(uint64_t node) const;
  // The node's path: its parents' entries joined from the child of node 0 down; nothing for node 0.
  std::optional<std::filesystem::path> path(uint64_t node) const;

  std::string_view text(TextRef ref) const { return std::string_view(texts_).substr(ref.offset, ref.size); }
  // Copies `text` into the store. Throws std::length_error past 4 GiB of texts.
  TextRef keep_text(std::string_view text);
  // The whole store, for moving a tree's texts into another.
  std::string_view all_texts() const { return texts_; }
  size_t text_capacity() const { return texts_.capacity(); }

 private:
  std::string texts_;
};

// A directory two levels below a root that the first phase of a run leaves for later.
struct WorkDir {
  uint64_t node = 0;
  std::filesystem::path path;
};

// The index item facts the tree takes over for a node at an item's path.
struct ItemFacts {
  std::string id;
  std::string name;
  std::string ownership;
};

// Comparison key of an item's path -> the item (a later item with an equal key replaces an earlier one).
using ItemLookup = std::unordered_map<std::string, ItemFacts>;

inline uint64_t saturating_add(uint64_t a, uint64_t b) {
  uint64_t sum = a + b;
  return sum < a ? UINT64_MAX : sum;
}

// A tree holding node 0 alone; `complete` is node 0's completeness.
SpaceTree new_tree(bool complete);

// Appends a node for `path` below `parent`, or, when the tree is full for this kind of entry,
// counts it in the parent's `omitted` and returns the parent's index. `path` is the parent's path
// joined with one name; below node 0 any path. `category`, when given, is classify_path(path)
// already computed.
uint64_t add_node(SpaceTree& tree, std::string_view path, uint64_t parent, bool is_dir, const ItemLookup& lookup,
                  uint64_t budget, bool forced, std::optional<SpaceCategory> category = std::nullopt);

// The category of the innermost folder of the path named like one of the five content folders.
SpaceCategory classify_path(std::string_view path);
// The category one path component selects by itself, if any.
std::optional<SpaceCategory> folder_category(std::string_view component);

// Bottom-up totals: each node's bytes become its subtree's, its completeness the AND of its subtree's.
void sum_totals(SpaceTree& tree);

// Marks a node and every ancestor up to node 0 incomplete.
void mark_incomplete_upwards(SpaceTree& tree, uint64_t node);

// The path of a work directory, as bytes (two names that show one text stay apart) -> its node in the
// main tree.
using WorkDirIndex = std::unordered_map<std::string, uint64_t>;

// Grafts a summed subtree (its node 0 a placeholder whose children are walked work directories) into
// the main tree, carrying its totals up to node 0. Each main-tree work directory that received a
// subtree root is flagged in `covered` (indexed by main-tree node) when it is given.
void merge_subtree(SpaceTree& main, SpaceTree subtree, const WorkDirIndex& work_dirs,
                   std::vector<bool>* covered = nullptr);

}  // namespace larkspan::space
