// Entry point. The window comes with the interface; until then the program reports its version.
#include <cstdio>

int main() {
  std::puts("Larkspan 1.0.2");
  return 0;
}
