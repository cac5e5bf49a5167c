#pragma once
// How many helper threads a long list read or a large store may start besides the caller's.

#include <algorithm>
#include <thread>

namespace larkspan::index {

inline unsigned helper_threads() {
  constexpr unsigned kMost = 3;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : std::min(cores - 1, kMost);
}

}  // namespace larkspan::index
