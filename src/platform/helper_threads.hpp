#pragma once
// How many helper threads one long job (a list read, a large store, a size walk) starts besides its
// own: the other cores, at most three, so that a few jobs side by side do not crowd the machine.

#include <algorithm>
#include <thread>

namespace larkspan::platform {

inline unsigned helper_threads() {
  constexpr unsigned kMost = 3;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : std::min(cores - 1, kMost);
}

}  // namespace larkspan::platform
