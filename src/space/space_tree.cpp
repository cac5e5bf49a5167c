#include "space/space_tree.hpp"

#include <algorithm>
#include <array>

#include "paths/paths.hpp"

namespace larkspan::space {

namespace {

constexpr std::array<std::string_view, 5> kFolderNames = {"saves", "resourcepacks", "mods", "shaderpacks",
                                                          "datapacks"};

bool equals_ascii_lowercase(std::string_view component, std::string_view lower_name) {
  if (component.size() != lower_name.size()) return false;
  for (size_t i = 0; i < component.size(); ++i) {
    char c = component[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_name[i]) return false;
  }
  return true;
}

std::string node_name(const std::filesystem::path& path) {
  std::filesystem::path last = path.filename();
  if (last.empty()) return paths::display_text(path);
  return paths::display_text(last);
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

SpaceTree new_tree(bool complete) {
  SpaceTree tree;
  SpaceNode root;
  root.name = "全部来源";
  root.complete = complete;
  root.is_dir = true;
  tree.nodes.push_back(std::move(root));
  return tree;
}

uint64_t add_node(SpaceTree& tree, const std::filesystem::path& path, uint64_t parent, bool is_dir,
                  const ItemLookup& lookup, uint64_t budget, bool forced) {
  return add_node(tree, std::filesystem::path(path), parent, is_dir, lookup, budget, forced);
}

uint64_t add_node(SpaceTree& tree, std::filesystem::path&& path, uint64_t parent, bool is_dir,
                  const ItemLookup& lookup, uint64_t budget, bool forced, std::optional<SpaceCategory> category) {
  const uint64_t count = tree.nodes.size();
  const uint64_t limit = is_dir ? budget : budget / 5 * 4 + (budget % 5) * 4 / 5;
  if (count >= kMaxNodes || (!forced && count >= limit)) {
    tree.nodes[parent].omitted += 1;
    return parent;
  }
  SpaceNode node;
  const ItemFacts* item = nullptr;
  if (!lookup.empty()) {
    auto found = lookup.find(paths::compare_key(path));
    if (found != lookup.end()) item = &found->second;
  }
  if (item != nullptr) {
    node.name = item->name;
    node.label = item->ownership;
    node.item_id = item->id;
  } else {
    node.name = node_name(path);
    node.label = tree.nodes[parent].label;
  }
  node.category = category ? *category : classify_path(path);
  node.path = std::move(path);
  node.is_dir = is_dir;
  tree.nodes.push_back(std::move(node));
  tree.nodes[parent].children.push_back(count);
  return count;
}

SpaceCategory classify_path(const std::filesystem::path& path) {
  // Components from the last to the first; the innermost content folder decides. A component that is
  // not valid UTF-8 holds a byte above 0x7F and so can never equal one of the ASCII folder names.
  std::string_view text = path.native();
  size_t end = text.size();
  while (end > 0) {
    size_t slash = text.rfind('/', end - 1);
    size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    std::string_view component = text.substr(begin, end - begin);
    if (!component.empty()) {
      for (size_t i = 0; i < kFolderNames.size(); ++i) {
        if (equals_ascii_lowercase(component, kFolderNames[i])) return static_cast<SpaceCategory>(i);
      }
    }
    if (slash == std::string_view::npos) break;
    end = slash;
  }
  return SpaceCategory::Other;
}

void sum_totals(SpaceTree& tree) {
  for (size_t i = tree.nodes.size(); i-- > 0;) {
    SpaceNode& node = tree.nodes[i];
    for (uint64_t child : node.children) {
      const SpaceNode& c = tree.nodes[child];
      node.bytes = saturating_add(node.bytes, c.bytes);
      node.complete = node.complete && c.complete;
    }
  }
}

std::vector<uint64_t> parent_table(const SpaceTree& tree) {
  std::vector<uint64_t> parents(tree.nodes.size(), 0);
  for (size_t i = 0; i < tree.nodes.size(); ++i) {
    for (uint64_t child : tree.nodes[i].children) parents[child] = i;
  }
  return parents;
}

void mark_incomplete_upwards(SpaceTree& tree, const std::vector<uint64_t>& parents, uint64_t node) {
  for (;;) {
    tree.nodes[node].complete = false;
    if (node == 0) return;
    node = parents[node];
  }
}

void merge_subtree(SpaceTree& main, SpaceTree subtree, const WorkDirIndex& work_dirs, std::vector<bool>* covered) {
  const std::vector<uint64_t> main_parents = parent_table(main);
  const std::vector<uint64_t> sub_parents = parent_table(subtree);
  std::vector<uint64_t> remap(subtree.nodes.size(), 0);
  main.nodes.reserve(std::min<uint64_t>(kMaxNodes, main.nodes.size() + subtree.nodes.size()));

  auto carry_up = [&](uint64_t from, uint64_t bytes, bool complete) {
    for (uint64_t a = from;; a = main_parents[a]) {
      main.nodes[a].bytes = saturating_add(main.nodes[a].bytes, bytes);
      main.nodes[a].complete = main.nodes[a].complete && complete;
      if (a == 0) break;
    }
  };

  for (size_t i = 1; i < subtree.nodes.size(); ++i) {
    SpaceNode& node = subtree.nodes[i];
    const uint64_t sub_parent = sub_parents[i];
    if (sub_parent == 0) {
      auto found = node.path ? work_dirs.find(paths::compare_key(*node.path)) : work_dirs.end();
      if (found != work_dirs.end()) {
        const uint64_t w = found->second;
        remap[i] = w;
        if (w != 0) carry_up(main_parents[w], node.bytes, node.complete);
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
    if (main.nodes.size() >= kMaxNodes) {
      remap[i] = f;
      main.nodes[f].omitted += 1;
      continue;
    }
    SpaceNode copy = std::move(node);
    copy.children.clear();
    if (copy.label.empty()) copy.label = main.nodes[f].label;
    const uint64_t index = main.nodes.size();
    main.nodes.push_back(std::move(copy));
    main.nodes[f].children.push_back(index);
    remap[i] = index;
  }

  main.files = saturating_add(main.files, subtree.files);
  main.skipped = saturating_add(main.skipped, subtree.skipped);
  if (subtree.cancelled) main.cancelled = true;
  main.nodes[0].complete = main.nodes[0].complete && subtree.nodes[0].complete;
  for (size_t c = 0; c < kCategoryCount; ++c) main.bytes[c] = saturating_add(main.bytes[c], subtree.bytes[c]);
}

}  // namespace larkspan::space
