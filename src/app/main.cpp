// Entry point. The window comes with the interface; until then the program reports its version.
#include <cstdio>

#include "platform/allocator_tuning.hpp"

int main() {
  (void)larkspan::platform::tune_allocator();
  std::puts("Larkspan 1.0.2");
  return 0;
}
