/*
 * Keeps one process-wide counter for each kind of step. Arming sets a target, and fault_due counts
 * steps until the target is reached, then reports a failure or ends the process.
 */
#include "platform/fileops_fault.hpp"

#include <unistd.h>

#include <array>
#include <atomic>

namespace larkspan::platform {
namespace {

struct Counter {
  std::atomic<uint64_t> target{0};
  std::atomic<uint64_t> seen{0};
  std::atomic<bool> exit{false};
};

std::array<Counter, 5>& counters() {
  static std::array<Counter, 5> all;
  return all;
}

void arm(FaultStep step, uint64_t n, bool exit) {
  Counter& c = counters()[static_cast<size_t>(step)];
  c.seen.store(0);
  c.exit.store(exit);
  // The target is stored last because a nonzero target is what starts the counting.
  c.target.store(n);
}

}  // namespace

void fault_arm(FaultStep step, uint64_t n) { arm(step, n, false); }

void fault_arm_exit(FaultStep step, uint64_t n) { arm(step, n, true); }

void fault_reset() {
  for (Counter& c : counters()) {
    c.target.store(0);
    c.seen.store(0);
    c.exit.store(false);
  }
}

bool fault_due(FaultStep step) {
  Counter& c = counters()[static_cast<size_t>(step)];
  const uint64_t target = c.target.load(std::memory_order_relaxed);
  if (target == 0) return false;
  // fetch_add returns the old count: with target 3 the third call sees 2 and is due, and the
  // fourth does not match.
  const bool due = c.seen.fetch_add(1) + 1 == target;
  if (due && c.exit.load()) ::_exit(kFaultExitStatus);
  return due;
}

}  // namespace larkspan::platform
