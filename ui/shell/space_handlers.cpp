/*
 * Handles what the user does on the storage page: starting an analysis, acting on a tile and
 * choosing another source. The handlers share UiState, where space_node is the node on show and
 * space_path the stack of nodes left behind by opening tiles. A node id is an index into the
 * tree's nodes and reaches the page as an int. After a move the tiles are rebuilt by
 * build_space_view, while a source change empties the page and waits for a new analysis.
 */
#include "shell/space_handlers.hpp"

#include <optional>
#include <string>

#include "paths/format.hpp"
#include "paths/paths.hpp"
#include "paths/shown_name.hpp"
#include "shell/frame_handlers.hpp"
#include "shell/space_view.hpp"
#include "shell/ui_text.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {

namespace {

void clear_selection(MainWindow& win) {
  // -1 means no tile, because 0 is a real node id, the root's.
  win.set_space_selected_tile(-1);
  win.set_space_selection_has_path(false);
  win.set_space_selection_has_item(false);
}

// The node must be a valid index, since show_space_selection reads it unchecked. The two flags use
// the same lookups that Reveal and ViewInList depend on.
void select_node(MainWindow& win, const space::SpaceTree& tree, uint64_t node) {
  win.set_space_selected_tile(static_cast<int>(node));
  win.set_space_selection_has_path(tree.path(node).has_value());
  win.set_space_selection_has_item(tree.item_id(node).has_value());
  show_space_selection(win, tree, node);
}

// Shows the node's item in the content list: every list filter off, its path as the search text.
void view_in_list(const HandlerParts& parts, MainWindow& win, UiState& state, const std::string& path_text,
                  const std::string& item_id) {
  win.set_game_dir_filter_index(0);
  win.set_source_filter_index(0);
  win.set_favorites_only(false);
  win.set_tag_filter_text(QString());
  win.set_search_text(plain_text(path_text));
  win.set_current_page(Page::Overview);
  select_page(parts, win, state);
  win.set_target_item_id(plain_text(item_id));
  (void)parts.commands.send(app::command::ShowItem{item_id});
}

void on_reanalyze_clicked(const HandlerParts& parts) {
  MainWindow* win = parts.win.data();
  auto borrowed = parts.state->try_borrow();
  if (win == nullptr || !borrowed || win->busy()) return;
  UiState& state = **borrowed;
  // An index of -1 counts as entry 0. A choice without directories, such as all sources when there
  // are none, sends nothing.
  const size_t index = static_cast<size_t>(std::max(0, win->space_root_index()));
  if (index >= state.space_root_choices.size() || state.space_root_choices[index].empty()) return;
  // The generation rises before the command is built, because the command carries the new number.
  // The position returns to the root at the same time, as old node ids mean nothing in another
  // tree.
  state.space_generation += 1;
  state.space_node = 0;
  state.space_path.clear();
  const bool started = send_task_command(*win, state, parts.commands,
                                         app::command::AnalyzeSpace{state.space_generation,
                                                                    state.space_root_choices[index]});
  // The page announces the analysis only when it can run; otherwise it says why not.
  win->set_space_status_text(started ? ui_text(*win, "正在分析实际目录…") : ui_text(*win, state.last_status));
}

void on_space_tile_action(const HandlerParts& parts, MainWindow& win, UiState& state, int node, int action) {
  // Up comes before the node check because it uses only the history. Opening node 5 from the root
  // pushes 0 and shows 5; Up then pops 0 and shows the root again.
  if (action == TileAction::Up) {
    if (state.space_path.empty()) return;
    state.space_node = state.space_path.back();
    state.space_path.pop_back();
    clear_selection(win);
    build_space_view(win, state);
    return;
  }
  // A node of -1 becomes 4294967295 here, so the bounds check rejects it for any tree with fewer
  // nodes.
  const uint64_t index = static_cast<uint64_t>(static_cast<uint32_t>(node));
  if (!state.space_tree || index >= state.space_tree->nodes.size()) {
    clear_selection(win);
    return;
  }
  const space::SpaceTree& tree = *state.space_tree;
  const space::SpaceNode& n = tree.nodes[index];
  switch (action) {
    case TileAction::Open:
      // A file or an empty directory has nothing to open, so it leaves the switch and is selected
      // instead.
      if (!n.is_dir || n.children.empty()) break;
      state.space_path.push_back(state.space_node);
      state.space_node = index;
      clear_selection(win);
      build_space_view(win, state);
      return;
    case TileAction::Reveal:
      if (const auto path = tree.path(index)) (void)parts.commands.send(app::command::RevealPath{*path});
      return;
    case TileAction::ViewInList: {
      const auto item_id = tree.item_id(index);
      if (!item_id) return;
      const auto path = tree.path(index);
      const std::string path_text = path ? paths::display_text(*path) : std::string();
      // The id and path are copied into strings first, because view_in_list passes the mutable
      // state on to select_page.
      const std::string id(*item_id);
      view_in_list(parts, win, state, path_text, id);
      return;
    }
    default: break;
  }
  select_node(win, tree, index);
}

void on_space_root_changed(const HandlerParts& parts) {
  MainWindow* win = parts.win.data();
  auto borrowed = parts.state->try_borrow();
  if (win == nullptr || !borrowed) return;
  UiState& state = **borrowed;
  const int chosen = win->space_root_index();
  // The expected index is used up by whichever change comes first, matching or not. With 2
  // expected, a change to 2 ends here; with nothing expected, no index compares equal.
  const std::optional<int> expected = std::exchange(state.expected_space_root, std::nullopt);
  if (expected == chosen) return;

  const size_t index = static_cast<size_t>(std::max(0, chosen));
  // An automatic analysis still pending for this generation survives when the new choice is
  // exactly its directory. Raising the generation here would break that match.
  if (state.pending_auto_analysis == state.space_generation && state.pending_analysis_dir &&
      index < state.space_root_choices.size() && state.space_root_choices[index].size() == 1 &&
      paths::compare_key(state.space_root_choices[index].front()) == paths::compare_key(*state.pending_analysis_dir)) {
    return;
  }
  state.pending_auto_analysis.reset();
  state.pending_analysis_dir.reset();
  state.space_generation += 1;
  clear_space_view(*win, state);
  win->set_space_status_text(ui_text(*win, "请开始分析，统计实际文件大小"));
}

}  // namespace

void install_space_handlers(MainWindow& win, const HandlerParts& parts) {
  // Each callback keeps its own copy of parts, since it runs long after this function has
  // returned.
  win.on_reanalyze_space([parts] { on_reanalyze_clicked(parts); });
  win.on_space_tile_action([parts](int node, int action) {
    with_state(parts, [&](MainWindow& w, UiState& s) { on_space_tile_action(parts, w, s, node, action); });
  });
  win.on_space_root_changed([parts] { on_space_root_changed(parts); });
}

}  // namespace larkspan::ui::shell
