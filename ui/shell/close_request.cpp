#include "shell/close_request.hpp"

#include "shell/ui_text.hpp"

namespace larkspan::ui::shell {

bool on_close_requested(const CloseParts& parts) {
  parts.closing->exchange(true);
  parts.cancel->exchange(true);
  MainWindow* win = parts.win.data();
  if (win == nullptr) return false;
  if (!win->busy()) return false;
  // A controller that has ended will never report the task's end.
  if (parts.controller_running && !parts.controller_running()) return false;

  if (auto state = parts.state->try_borrow()) (*state)->close_pending = true;
  win->set_status_text(ui_text(*win, "正在取消任务，完成收尾后关闭…"));
  return true;
}

}  // namespace larkspan::ui::shell
