/*
 * Ties the storage page to one analysis generation. An added source sets the generation and the
 * pending analysis; a result, or a status saying that the analysis was cancelled or failed, clears
 * the pending part. Results and statuses of another generation are dropped, so a late answer
 * cannot replace the current view.
 */
#include "shell/space_events.hpp"

#include "paths/paths.hpp"
#include "shell/space_view.hpp"
#include "shell/ui_text.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {

namespace {

bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

void apply_source_added(EventContext& ctx, const app::event::SourceAdded& event) {
  UiState& state = ctx.state;
  MainWindow& win = ctx.win;
  state.space_generation = event.generation;
  state.pending_auto_analysis = event.generation;
  state.pending_analysis_dir = event.directory;
  clear_space_view(win, state);

  win.set_current_page(Page::Storage);
  win.set_target_item_id(QString());
  state.selected_item.reset();
  state.checked_ids.clear();
  win.set_checked_count(0);

  const std::string key = paths::compare_key(event.directory);
  int choice = 0;
  // Starts at 1 because 0 is the fallback when no choice has the added directory as its first
  // root.
  for (size_t i = 1; i < state.space_root_choices.size(); ++i) {
    const auto& roots = state.space_root_choices[i];
    if (!roots.empty() && paths::compare_key(roots.front()) == key) {
      choice = static_cast<int>(i);
      break;
    }
  }
  // Noted before the index is set, and only when it differs: setting the same index brings no
  // change to expect.
  if (choice != win.space_root_index()) state.expected_space_root = choice;
  win.set_space_root_index(choice);

  win.set_busy(true);
  win.set_space_status_text(ui_text(win, "索引刷新后自动分析新增目录…"));
}

void apply_space_result(EventContext& ctx, app::event::SpaceResult event) {
  UiState& state = ctx.state;
  if (event.generation != state.space_generation) return;
  state.pending_auto_analysis.reset();
  state.pending_analysis_dir.reset();
  state.space_node = 0;
  state.space_path.clear();
  // A root with a single child is skipped: children {1} open node 1 with path {0}, while children
  // {1, 5} open node 0 with an empty path.
  if (!event.tree.nodes.empty() && event.tree.nodes[0].children.size() == 1) {
    state.space_node = event.tree.nodes[0].children.front();
    state.space_path.push_back(0);
  }
  // A status line that still announces this analysis (its start or its progress) says how it ended.
  if (!event.tree.nodes.empty() &&
      (state.last_status == "正在自动分析新增目录…" || starts_with(state.last_status, "空间分析："))) {
    state.last_status = space_summary(event.tree);
    ctx.win.set_status_text(ui_text(ctx.win, state.last_status));
  }
  // Moved only after the summary and the start node have been read from the event.
  state.space_tree = std::move(event.tree);
  ctx.win.set_space_selected_tile(-1);
  ctx.win.set_space_selection_has_path(false);
  ctx.win.set_space_selection_has_item(false);
  ctx.win.set_space_selection_text(QString());
  build_space_view(ctx.win, state);
}

void apply_space_status(EventContext& ctx, const app::event::SpaceStatus& event) {
  UiState& state = ctx.state;
  if (event.generation != state.space_generation) return;
  // Matched on the untranslated text, so rewording these messages at their sender would leave the
  // analysis pending.
  if (starts_with(event.text, "自动空间分析已取消") || starts_with(event.text, "空间分析失败")) {
    state.pending_auto_analysis.reset();
    state.pending_analysis_dir.reset();
  }
  const QString text = ui_text(ctx.win, event.text);
  ctx.win.set_space_status_text(text);
  ctx.win.set_status_text(text);
  // Kept untranslated: refresh_all translates it again, and apply_space_result compares its
  // beginning.
  state.last_status = event.text;
}

}  // namespace larkspan::ui::shell
