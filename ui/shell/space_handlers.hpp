#pragma once
// The storage page's callbacks: start an analysis, act on a tile (select, drill in, up, reveal, show
// in the content list) and a new source choice.

#include "shell/frame_handlers.hpp"

namespace larkspan::ui::shell {

// What a tile action asks for.
enum class SpaceTileAction { Select = 0, Open = 1, Up = 2, Reveal = 3, ViewInList = 4 };

void on_reanalyze_clicked(const HandlerParts& parts);
void on_space_tile_action(const HandlerParts& parts, int node, int action);
void on_space_root_changed(const HandlerParts& parts);

void install_space_handlers(MainWindow& win, const HandlerParts& parts);

}  // namespace larkspan::ui::shell
