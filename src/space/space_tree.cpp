/*
 * Builds, totals and joins the trees of a storage analysis. Nodes sit in one vector and refer to
 * one another by index; a child is appended after its parent, and sum_totals and merge_subtree
 * rely on that order. Texts are slices of one string, held as offsets so that they stay valid when
 * the string grows. add_node fills a tree, sum_totals turns the nodes' own bytes into subtree
 * totals, and merge_subtree grafts a summed tree into another and carries its totals up itself.
 */
#include "space/space_tree.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "paths/paths.hpp"
#include "platform/path_text.hpp"

namespace larkspan::space {

namespace {

// The order must match the values 0 to 4 of SpaceCategory, because folder_category casts the index
// found here to the category.
constexpr std::array<std::string_view, 5> kFolderNames = {"saves", "resourcepacks", "mods", "shaderpacks", "datapacks"};

bool equals_ascii_lowercase(std::string_view component, std::string_view lower_name) {
  if (component.size() != lower_name.size()) return false;
  for (size_t i = 0; i < component.size(); ++i) {
    char c = component[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_name[i]) return false;
  }
  return true;
}

// What follows the last separator; empty for a path that ends in one.
std::string_view last_component(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

const ItemFacts* find_item(const ItemLookup& lookup, std::string_view path) {
  // Spares computing a comparison key when there are no items.
  if (lookup.empty()) return nullptr;
  auto found = lookup.find(paths::compare_key_of_native(path));
  return found == lookup.end() ? nullptr : &found->second;
}

}  // namespace

std::string_view category_label(SpaceCategory category) {
  switch (category) {
    case SpaceCategory::World: return "存档";
    case SpaceCategory::ResourcePack: return "资源包";
    case SpaceCategory::Mod: return "模组";
    case SpaceCategory::ShaderPack: return "光影包";
    case SpaceCategory::DataPack: return "数据包";
    case SpaceCategory::Other: break;
  }
  return "其他文件";
}

std::optional<std::string_view> SpaceTree::item_id(uint64_t node) const {
  // The index isn't checked here, so the caller must pass an existing node; path() does check its
  // own.
  const SpaceNode& n = nodes[node];
  if (!n.has_item_id) return std::nullopt;
  return text(n.item_id);
}

std::optional<std::filesystem::path> SpaceTree::path(uint64_t node) const {
  if (node == 0 || node >= nodes.size()) return std::nullopt;
  std::vector<uint64_t> chain;
  for (uint64_t n = node; n != 0; n = nodes[n].parent) chain.push_back(n);
  // The last link of the chain is the child of node 0, whose entry is a whole path; the loop then
  // appends the names below it, outermost first.
  std::string joined(text(nodes[chain.back()].entry));
  for (size_t i = chain.size() - 1; i-- > 0;) {
    // A root of "/" already ends in a separator, so "/" and "home" give "/home" and not "//home".
    if (joined.empty() || joined.back() != '/') joined.push_back('/');
    joined.append(text(nodes[chain[i]].entry));
  }
  return std::filesystem::path(std::move(joined));
}

TextRef SpaceTree::keep_text(std::string_view text) {
  // The store's size stays within 32 bits, so the subtraction can't wrap, whereas adding the two
  // sizes first would need a wider check.
  if (text.size() > UINT32_MAX - texts_.size()) throw std::length_error("storage analysis texts exceed 4 GiB");
  const TextRef ref{static_cast<uint32_t>(texts_.size()), static_cast<uint32_t>(text.size())};
  texts_.append(text);
  return ref;
}

SpaceTree new_tree(bool complete) {
  SpaceTree tree;
  SpaceNode root;
  root.name = tree.keep_text("全部来源");
  root.complete = complete;
  root.is_dir = true;
  tree.nodes.push_back(std::move(root));
  return tree;
}

uint64_t add_node(SpaceTree& tree, std::string_view path, uint64_t parent, bool is_dir, const ItemLookup& lookup,
                  uint64_t budget, bool forced, std::optional<SpaceCategory> category) {
  const uint64_t count = tree.nodes.size();
  // Files may fill four fifths of the budget, which leaves the last fifth to directories. Dividing
  // first keeps a huge budget from overflowing: 1003 gives 200 * 4 + 3 * 4 / 5 = 802.
  const uint64_t limit = is_dir ? budget : budget / 5 * 4 + (budget % 5) * 4 / 5;
  // A forced node passes the budget but not kMaxNodes. The returned parent index tells the caller
  // that no node was made, and bytes it then adds land on the parent.
  if (count >= kMaxNodes || (!forced && count >= limit)) {
    tree.nodes[parent].omitted += 1;
    return parent;
  }
  SpaceNode node;
  node.parent = static_cast<uint32_t>(parent);
  node.is_dir = is_dir;
  node.category = category ? *category : classify_path(path);
  const std::string_view last = last_component(path);
  node.entry = tree.keep_text(parent == 0 ? path : last);
  if (const ItemFacts* item = find_item(lookup, path)) {
    node.name = tree.keep_text(item->name);
    node.label = tree.keep_text(item->ownership);
    node.item_id = tree.keep_text(item->id);
    node.has_item_id = true;
  } else {
    if (last.empty()) {
      node.name = tree.keep_text(platform::lossy_utf8(path));  // a path without a last name: all of it
    } else if (platform::is_valid_utf8(last)) {
      // The last name is the tail of the entry just stored, so the name shares those bytes. For
      // "/data/saves" below node 0 the entry has 11 bytes and the name is its last 5, starting 6
      // bytes in.
      node.name = TextRef{node.entry.offset + node.entry.size - static_cast<uint32_t>(last.size()),
                          static_cast<uint32_t>(last.size())};
    } else {
      node.name = tree.keep_text(platform::lossy_utf8(last));
    }
    // Without an item of its own a node takes the parent's label, so an item's ownership passes
    // down to the files inside it.
    node.label = tree.nodes[parent].label;
  }
  tree.nodes.push_back(std::move(node));
  // count was the size before the push, hence the new node's index. The parent is looked up again
  // by index because the push may have moved the nodes.
  tree.nodes[parent].children.push_back(count);
  return count;
}

std::optional<SpaceCategory> folder_category(std::string_view component) {
  // A component that is not valid UTF-8 holds a byte above 0x7F and so can never equal one of the
  // ASCII folder names; an empty one equals none.
  for (size_t i = 0; i < kFolderNames.size(); ++i) {
    if (equals_ascii_lowercase(component, kFolderNames[i])) return static_cast<SpaceCategory>(i);
  }
  return std::nullopt;
}

SpaceCategory classify_path(std::string_view path) {
  // Components from the last to the first; the innermost content folder decides.
  size_t end = path.size();
  while (end > 0) {
    size_t slash = path.rfind('/', end - 1);
    size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    // In "/mods/saves/x" the name "x" selects nothing and "saves" comes next, so the result is
    // World and "mods" isn't reached. The path's own last name takes part too.
    if (std::optional<SpaceCategory> found = folder_category(path.substr(begin, end - begin))) return *found;
    if (slash == std::string_view::npos) break;
    end = slash;
  }
  return SpaceCategory::Other;
}

void sum_totals(SpaceTree& tree) {
  // Going backwards, a child's total is final before its parent adds it. A node's own bytes, such
  // as those of files that got no node, stay in the sum. A second run would add the children
  // again, so a tree is summed once.
  for (size_t i = tree.nodes.size(); i-- > 0;) {
    SpaceNode& node = tree.nodes[i];
    for (uint64_t child : node.children) {
      const SpaceNode& c = tree.nodes[child];
      node.bytes = saturating_add(node.bytes, c.bytes);
      node.complete = node.complete && c.complete;
    }
  }
}

void mark_incomplete_upwards(SpaceTree& tree, uint64_t node) {
  for (;;) {
    tree.nodes[node].complete = false;
    if (node == 0) return;
    node = tree.nodes[node].parent;
  }
}

void merge_subtree(SpaceTree& main, SpaceTree subtree, const WorkDirIndex& work_dirs, std::vector<bool>* covered) {
  // Maps a subtree index to the main-tree node that stands for it. Parents come before children,
  // so a parent's entry is set by the time a child reads it.
  std::vector<uint64_t> remap(subtree.nodes.size(), 0);
  main.nodes.reserve(std::min<uint64_t>(kMaxNodes, main.nodes.size() + subtree.nodes.size()));

  // The subtree's texts move over in one block the first time a node is copied; the copies keep
  // their references, shifted by where the block begins.
  std::optional<uint32_t> shift;
  auto moved = [&](TextRef ref) {
    // If the main store holds 100 bytes at the first copy, shift is 100 and a text at offset 7
    // moves to 107.
    if (!shift) shift = main.keep_text(subtree.all_texts()).offset;
    return TextRef{ref.offset + *shift, ref.size};
  };

  // Adds a total to a node and its ancestors, node 0 included. This keeps the main tree's totals
  // current, so running sum_totals on it after a merge would count these bytes twice.
  auto carry_up = [&](uint64_t from, uint64_t bytes, bool complete) {
    for (uint64_t a = from;; a = main.nodes[a].parent) {
      main.nodes[a].bytes = saturating_add(main.nodes[a].bytes, bytes);
      main.nodes[a].complete = main.nodes[a].complete && complete;
      if (a == 0) break;
    }
  };

  for (size_t i = 1; i < subtree.nodes.size(); ++i) {
    SpaceNode& node = subtree.nodes[i];
    const uint64_t sub_parent = node.parent;
    if (sub_parent == 0) {
      const std::optional<std::filesystem::path> root = subtree.path(i);
      auto found = root ? work_dirs.find(root->native()) : work_dirs.end();
      if (found != work_dirs.end()) {
        const uint64_t w = found->second;
        remap[i] = w;
        // Starts at the parent, because the work directory itself takes over the subtree root's
        // values just below. It gets no copy; the root's children are attached to it through
        // remap.
        if (w != 0) carry_up(main.nodes[w].parent, node.bytes, node.complete);
        main.nodes[w].bytes = node.bytes;
        main.nodes[w].complete = node.complete;
        main.nodes[w].omitted = node.omitted;
        if (covered != nullptr && w < covered->size()) (*covered)[w] = true;
        continue;
      }
      // A walked root that is no work directory of this tree: keep it under node 0 so that its
      // bytes still reach the total instead of its contents landing there without them.
      carry_up(0, node.bytes, node.complete);
      if (main.nodes.size() >= kMaxNodes) {
        main.nodes[0].omitted += 1;
        remap[i] = 0;
        continue;
      }
      // Its bytes already count on node 0 through carry_up; the copy holds them as its own total.
    }
    const uint64_t f = sub_parent == 0 ? 0 : remap[sub_parent];
    // When the tree is full, the node and its descendants are counted as omitted on the nearest
    // kept ancestor. Their bytes aren't lost, since the ancestor's summed total already includes
    // them.
    if (main.nodes.size() >= kMaxNodes) {
      remap[i] = f;
      main.nodes[f].omitted += 1;
      continue;
    }
    SpaceNode copy = std::move(node);
    // These are indexes into the subtree. The list is rebuilt with main-tree indexes as the
    // children are copied in turn.
    copy.children.clear();
    copy.parent = static_cast<uint32_t>(f);
    copy.name = moved(copy.name);
    copy.entry = moved(copy.entry);
    if (copy.has_item_id) copy.item_id = moved(copy.item_id);
    // The subtree was built without the labels above its work directory, so an empty label is
    // filled from the main-tree parent, which has its final label by now.
    copy.label = copy.label.size == 0 ? main.nodes[f].label : moved(copy.label);
    const uint64_t index = main.nodes.size();
    main.nodes.push_back(std::move(copy));
    main.nodes[f].children.push_back(index);
    remap[i] = index;
  }

  main.files = saturating_add(main.files, subtree.files);
  main.skipped = saturating_add(main.skipped, subtree.skipped);
  if (subtree.cancelled) main.cancelled = true;
  main.nodes[0].complete = main.nodes[0].complete && subtree.nodes[0].complete;
  // Category totals are kept apart from the nodes, so they're added whole, whatever was omitted
  // above.
  for (size_t c = 0; c < kCategoryCount; ++c) main.bytes[c] = saturating_add(main.bytes[c], subtree.bytes[c]);
}

}  // namespace larkspan::space
