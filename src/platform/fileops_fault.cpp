#include "platform/fileops_fault.hpp"

#include <array>
#include <atomic>

namespace larkspan::platform {
namespace {

struct Counter {
  std::atomic<uint64_t> target{0};
  std::atomic<uint64_t> seen{0};
};

std::array<Counter, 5>& counters() {
  static std::array<Counter, 5> all;
  return all;
}

}  // namespace

void fault_arm(FaultStep step, uint64_t n) {
  Counter& c = counters()[static_cast<size_t>(step)];
  c.seen.store(0);
  c.target.store(n);
}

void fault_reset() {
  for (Counter& c : counters()) {
    c.target.store(0);
    c.seen.store(0);
  }
}

bool fault_due(FaultStep step) {
  Counter& c = counters()[static_cast<size_t>(step)];
  const uint64_t target = c.target.load(std::memory_order_relaxed);
  if (target == 0) return false;
  return c.seen.fetch_add(1) + 1 == target;
}

}  // namespace larkspan::platform
