#pragma once
// The storage page's callbacks: start an analysis, act on a tile (select, drill in, up, reveal, show
// in the content list) and a new source choice.

#include "shell/handler_parts.hpp"

namespace larkspan::ui::shell {

void install_space_handlers(MainWindow& win, const HandlerParts& parts);

}  // namespace larkspan::ui::shell
