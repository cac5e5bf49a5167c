#pragma once
// The storage page's view model: the tiles and category rows of the node shown, the summary, location
// and suggestion texts, and the source choices with the roots behind each of them.

#include <QColor>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/ui_state.hpp"
#include "space/space_tree.hpp"
#include "window/main_window.hpp"
#include "window/space_models.hpp"

namespace larkspan::ui::shell {

// The colour of a category on tiles and bars, the same in both themes.
QColor category_color(space::SpaceCategory category);

// Aspect (width over height) the tiles are laid out for; the page stretches them to its area.
inline constexpr float kTreeMapAspect = 1.8f;

// Fills the page from the tree and the node shown; without a tree nothing changes.
void build_space_view(MainWindow& win, const UiState& state);

// The text that describes the selected node, in the window's language.
void show_space_selection(MainWindow& win, const space::SpaceTree& tree, uint64_t node);

// The summary of an analysis (size, files, entries not read, whether it was cancelled), untranslated.
// The tree has at least its root node.
std::string space_summary(const space::SpaceTree& tree);

// Rebuilds the source choices; discards the analysis shown when the chosen entry now stands for
// other directories.
void show_space_page(MainWindow& win, UiState& state);

// Comparison keys of the directories, sorted, without repeats and without those inside another.
std::vector<std::string> build_path_list(const std::vector<std::filesystem::path>& paths);

// Empties the page: no tree, no history, empty models, nothing selected.
void clear_space_view(MainWindow& win, UiState& state);

}  // namespace larkspan::ui::shell
