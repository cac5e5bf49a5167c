#pragma once
// What the answers for the launcher dialogs, the binding dialog and the path choosers do: a detected
// launch script, a picked file, and the launchers' change that closes both dialogs and shows the
// selected item's launcher state anew.

#include "app/events.hpp"
#include "shell/event_context.hpp"

namespace larkspan::ui::shell {

void apply_script_detected(EventContext& ctx, const app::event::ScriptDetected& event);
void apply_file_picked(EventContext& ctx, const app::event::FilePicked& event);
void apply_launchers_changed(EventContext& ctx);

}  // namespace larkspan::ui::shell
