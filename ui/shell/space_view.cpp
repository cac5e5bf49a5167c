/*
 * Turns the analysed tree in UiState into what the storage page shows, and keeps the list of
 * sources to choose from. build_space_view lays out the children of the node on show as tiles,
 * while the category rows, summary and suggestions describe the whole tree. show_space_page
 * rebuilds the choices and compares the directories behind the selected entry before and after, so
 * that a tree is dropped once it no longer matches its entry. The comparison works on the reduced
 * key lists of build_path_list. Texts from the disk go through plain_text and the program's own
 * through ui_text, which keeps file names out of translation.
 */
#include "shell/space_view.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "i18n/i18n.hpp"
#include "paths/format.hpp"
#include "paths/paths.hpp"
#include "paths/shown_name.hpp"
#include "shell/ui_text.hpp"
#include "space/tree_map.hpp"

namespace larkspan::ui::shell {

namespace {

// The category rows appear in this order. Each value also serves as an index into the tree's
// bytes.
constexpr std::array kCategories = {space::SpaceCategory::World,    space::SpaceCategory::ResourcePack,
                                    space::SpaceCategory::Mod,      space::SpaceCategory::ShaderPack,
                                    space::SpaceCategory::DataPack, space::SpaceCategory::Other};

// The separator of comparison keys on this host.
constexpr char kKeySeparator = static_cast<char>(std::filesystem::path::preferred_separator);

constexpr const char* kGroupedName = "其他小项 / 汇总";

std::string path_display(const space::SpaceTree& tree, uint64_t node) {
  const auto path = tree.path(node);
  return path ? paths::shown_name(paths::display_text(*path)) : std::string();
}

// The grouped tile is a lower bound when one of the children it stands for is.
bool grouped_complete(const space::SpaceTree& tree, uint64_t shown, const std::vector<space::TileRect>& tiles) {
  // Collects the nodes that have a tile of their own; a child missing from them belongs to the
  // grouped tile. With children 4, 5 and 6 and a tile only for 4, the answer depends on 5 and 6.
  // The sort is needed by the binary search below.
  std::vector<uint64_t> own;
  for (const space::TileRect& tile : tiles) {
    if (tile.node) own.push_back(*tile.node);
  }
  std::sort(own.begin(), own.end());
  for (uint64_t child : tree.nodes[shown].children) {
    if (!std::binary_search(own.begin(), own.end(), child) && !tree.nodes[child].complete) return false;
  }
  return true;
}

SpaceTileRow tile_row(const MainWindow& win, const space::SpaceTree& tree, uint64_t shown,
                      const std::vector<space::TileRect>& tiles, const space::TileRect& tile) {
  SpaceTileRow row;
  row.x = tile.x;
  row.y = tile.y;
  row.width = tile.width;
  row.height = tile.height;
  row.color = category_color(tile.category);
  // A rectangle without a node is the grouped tile. It returns early, so item_id, node and
  // drillable keep the defaults of SpaceTileRow.
  if (!tile.node) {
    const std::string size = format::size_text(tile.bytes, grouped_complete(tree, shown, tiles));
    row.name = ui_text(win, kGroupedName);
    row.size_text = plain_text(size);
    row.label = row.name + QStringLiteral(" · ") + row.size_text;
    return row;
  }
  const uint64_t node = *tile.node;
  const space::SpaceNode& n = tree.nodes[node];
  const std::string size = format::size_text(tile.bytes, n.complete);
  row.name = plain_text(paths::shown_name(tree.name(node)));
  row.size_text = plain_text(size);
  // The label has the name and size on one line, then the path, then the ownership label. Only the
  // size is translated inside the filled text, because the rest of it comes from the disk.
  row.label = plain_text(i18n::fill("{} · {}\n{}\n",
                                    {paths::shown_name(tree.name(node)),
                                     i18n::translate(size, win.text_global().english()), path_display(tree, node)})) +
              ui_text(win, tree.label(node));
  row.item_id = plain_text(tree.item_id(node).value_or(std::string_view()));
  row.node = static_cast<int>(node);
  // This is the condition under which TileAction::Open goes into a node. Keep the two alike, or
  // the page will offer tiles that only get selected.
  row.drillable = n.is_dir && !n.children.empty();
  return row;
}

std::string suggestions(const space::SpaceTree& tree) {
  using C = space::SpaceCategory;
  const auto bytes = [&](C c) { return tree.bytes[static_cast<size_t>(c)]; };
  const uint64_t packs = space::saturating_add(space::saturating_add(bytes(C::ResourcePack), bytes(C::Mod)),
                                               space::saturating_add(bytes(C::ShaderPack), bytes(C::DataPack)));
  // The sizes are formatted as complete even when entries were not read; the last sentence of the
  // text tells the user about lower bounds.
  return i18n::fill(
      "存档占用：{}。先备份，再检查不再使用的世界。\n模组、包与光影占用：{}"
      "。重复候选只说明检测时字节相同，请核对实例依赖。\n"
      "其他文件占用：{}。可双击逐层查看日志、截图和下载缓存；本程序不会自动判断可删除。\n"
      "分析是当前快照，文件变化后请重新分析。未读取项使大小显示为下限；合并矩形可通过上一级或目录钻取查看。",
      {format::size_text(bytes(C::World), true), format::size_text(packs, true),
       format::size_text(bytes(C::Other), true)});
}

struct SourceChoice {
  QString label;
  std::vector<std::filesystem::path> roots;
};

// Entry 0 stands for every source and instance together, followed by one entry for each source and
// then the instances not listed yet. The page refers to an entry by its position, so the order
// matters to space_root_choices too.
std::vector<SourceChoice> source_choices(const MainWindow& win, const UiState& state) {
  std::vector<SourceChoice> choices;
  SourceChoice all{ui_text(win, "全部来源"), {}};
  for (const records::Source& source : state.settings.sources) all.roots.push_back(source.path);
  for (const records::Item& item : state.instance_items) all.roots.push_back(item.path);
  choices.push_back(std::move(all));
  for (const records::Source& source : state.settings.sources) {
    choices.push_back({plain_text(paths::display_text(source.path)), {source.path}});
  }
  for (const records::Item& item : state.instance_items) {
    const std::string key = paths::compare_key(item.path);
    // The search skips entry 0, whose first root may be the very instance being checked. With no
    // sources and one instance, it would otherwise match itself there and get no entry of its own.
    // Instances added earlier are searched as well, so a repeated directory is listed once.
    const bool listed = std::any_of(choices.begin() + 1, choices.end(), [&](const SourceChoice& choice) {
      return !choice.roots.empty() && paths::compare_key(choice.roots.front()) == key;
    });
    if (listed) continue;
    choices.push_back({plain_text(i18n::fill("{} · {}", {item.name, paths::display_text(item.path)})), {item.path}});
  }
  return choices;
}

// A template, because the stored choices are plain path lists and the new ones are SourceChoice
// values; roots extracts the paths from either. An index out of range gives nullopt, which differs
// from the empty list of a choice without directories.
template <class Choices, class Roots>
std::optional<std::vector<std::string>> choice_keys(const Choices& choices, size_t index, Roots roots) {
  if (index >= choices.size()) return std::nullopt;
  return build_path_list(roots(choices[index]));
}

}  // namespace

QColor category_color(space::SpaceCategory category) {
  switch (category) {
    case space::SpaceCategory::World: return QColor(0x31, 0x7C, 0x56);
    case space::SpaceCategory::ResourcePack: return QColor(0x37, 0x71, 0xA6);
    case space::SpaceCategory::Mod: return QColor(0x8E, 0x5B, 0xAD);
    case space::SpaceCategory::ShaderPack: return QColor(0xB6, 0x75, 0x34);
    case space::SpaceCategory::DataPack: return QColor(0x30, 0x87, 0x8B);
    case space::SpaceCategory::Other: break;
  }
  return QColor(0x5D, 0x6B, 0x7D);
}

void build_space_view(MainWindow& win, const UiState& state) {
  if (!state.space_tree) return;
  const space::SpaceTree& tree = *state.space_tree;
  // A node id beyond the tree falls back to the root for this view; the state itself is not
  // corrected.
  const uint64_t shown = state.space_node < tree.nodes.size() ? state.space_node : 0;

  const std::vector<space::TileRect> tiles = space::tree_map_tiles(tree, shown, kTreeMapAspect);
  std::vector<SpaceTileRow> tile_rows;
  tile_rows.reserve(tiles.size());
  // Each row gets the full tile list, since the grouped tile's completeness depends on which
  // children the other tiles show.
  for (const space::TileRect& tile : tiles) tile_rows.push_back(tile_row(win, tree, shown, tiles, tile));
  win.set_space_tiles(std::make_unique<SpaceTileModel>(std::move(tile_rows)));

  const space::SpaceNode& root = tree.nodes[0];
  std::vector<SpaceCategoryRow> category_rows;
  for (space::SpaceCategory category : kCategories) {
    const uint64_t bytes = tree.bytes[static_cast<size_t>(category)];
    SpaceCategoryRow row;
    row.label = ui_text(win, space::category_label(category));
    // The categories have no completeness of their own, so one unread part of the tree marks every
    // row through the root.
    row.size_text = plain_text(format::size_text(bytes, root.complete));
    // 250 bytes of a root of 1000 give 0.25. An empty root gives 0 rather than a division by zero.
    row.share = root.bytes == 0 ? 0.0f : static_cast<float>(static_cast<double>(bytes) / static_cast<double>(root.bytes));
    row.color = category_color(category);
    category_rows.push_back(std::move(row));
  }
  win.set_space_categories(std::make_unique<SpaceCategoryModel>(std::move(category_rows)));

  win.set_space_status_text(ui_text(win, space_summary(tree)));
  const auto path = tree.path(shown);
  win.set_space_location_text(path ? plain_text(paths::shown_name(paths::display_text(*path)))
                                   : ui_text(win, "全部来源"));
  win.set_space_can_go_up(!state.space_path.empty());
  win.set_space_suggestions_text(ui_text(win, suggestions(tree)));
}

void show_space_selection(MainWindow& win, const space::SpaceTree& tree, uint64_t node) {
  const std::optional<std::filesystem::path> path = tree.path(node);
  const std::string path_text = path ? paths::display_text(*path) : std::string();
  const std::string size = format::size_text(tree.nodes[node].bytes, tree.nodes[node].complete);
  // The name and path come from the disk; the size and the ownership label are the program's texts.
  win.set_space_selection_text(plain_text(paths::shown_name(tree.name(node)) + " · ") + ui_text(win, size) +
                               plain_text("\n" + paths::shown_name(path_text) + "\n") + ui_text(win, tree.label(node)));
}

// The status text and the generation are left alone: on_space_root_changed and show_space_page
// each write a status after this call.
void clear_space_view(MainWindow& win, UiState& state) {
  state.space_tree.reset();
  state.space_path.clear();
  state.space_node = 0;
  win.set_space_tiles(nullptr);
  win.set_space_categories(nullptr);
  win.set_space_selected_tile(-1);
  win.set_space_can_go_up(false);
  win.set_space_selection_has_path(false);
  win.set_space_selection_has_item(false);
  win.set_space_selection_text(QString());
}

std::string space_summary(const space::SpaceTree& tree) {
  // The figures come from the root, so the summary covers the whole analysis whichever node is on
  // show.
  const space::SpaceNode& root = tree.nodes[0];
  return i18n::fill(tree.cancelled ? "逻辑占用 {} / {} 个文件 / {} 项未读取；已取消，结果不完整"
                                   : "逻辑占用 {} / {} 个文件 / {} 项未读取{}",
                    {format::size_text(root.bytes, root.complete), std::to_string(tree.files),
                     std::to_string(tree.skipped), ""});
}

void show_space_page(MainWindow& win, UiState& state) {
  std::vector<SourceChoice> choices = source_choices(win, state);
  const size_t index = static_cast<size_t>(std::max(0, win.space_root_index()));
  // The old keys must be read before space_root_choices is replaced below. Both sides use the same
  // index, so an entry that moved to another position counts as a change if other directories now
  // stand there.
  const auto before = choice_keys(state.space_root_choices, index, [](const auto& roots) { return roots; });
  const auto after = choice_keys(choices, index, [](const SourceChoice& choice) { return choice.roots; });
  // Comparing reduced keys ignores order and nesting: adding /a/b to a choice that already has /a
  // keeps the analysis on show. Two nullopt values are equal too, and nothing is cleared.
  if (before != after) {
    clear_space_view(win, state);
    win.set_space_status_text(
        ui_text(win, state.pending_auto_analysis ? "索引刷新后自动分析新增目录…" : "请开始分析，统计实际文件大小"));
  }
  QStringList labels;
  state.space_root_choices.clear();
  for (SourceChoice& choice : choices) {
    labels << choice.label;
    // Labels and roots are stored in the same order, so the index the page reports finds the right
    // directories in the handlers.
    state.space_root_choices.push_back(std::move(choice.roots));
  }
  win.set_space_root_options(labels);
  // An index of -1 turns into a huge value in the cast and is reset as well. Entry 0 is present in
  // every list, so the reset index is valid.
  if (static_cast<size_t>(win.space_root_index()) >= state.space_root_choices.size()) {
    win.set_space_root_index(0);
  }
}

std::vector<std::string> build_path_list(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> keys;
  keys.reserve(paths.size());
  for (const std::filesystem::path& path : paths) keys.push_back(paths::compare_key(path));
  // Sorting puts a directory before those inside it, so one pass that checks each key against the
  // kept ones is enough. The keys /a, /a/b and /ab reduce to /a and /ab.
  std::stable_sort(keys.begin(), keys.end());
  std::vector<std::string> kept;
  for (const std::string& key : keys) {
    const bool covered = std::any_of(kept.begin(), kept.end(), [&](const std::string& outer) {
      if (key == outer) return true;
      // Trailing separators are dropped so that a root such as / also works: its prefix becomes
      // empty, and /home is covered because its first character is the separator.
      std::string_view prefix = outer;
      while (!prefix.empty() && prefix.back() == kKeySeparator) prefix.remove_suffix(1);
      // The character after the prefix must be a separator; without that test /ab would count as
      // lying inside /a.
      return key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0 &&
             key[prefix.size()] == kKeySeparator;
    });
    if (!covered) kept.push_back(key);
  }
  return kept;
}

}  // namespace larkspan::ui::shell
