// Entry point: the application shell runs the window; a failed start-up is reported in a box.
#include "platform/allocator_tuning.hpp"
#include "shell/run.hpp"
#include "shell/startup_failure.hpp"

int main(int argc, char** argv) {
  (void)larkspan::platform::tune_allocator();
  larkspan::Status outcome = larkspan::ui::shell::run(argc, argv);
  if (!outcome.ok()) larkspan::ui::shell::report_startup_failure(outcome.error());
  return 0;
}
