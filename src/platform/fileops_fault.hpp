#pragma once
// A seam for crash tests: makes the n-th write, rename, flush, recycle or close step of the file
// operations fail as if the system had refused it. Disarmed (the normal state) it costs one
// atomic load per step. Only tests arm it.

#include <cstdint>

namespace larkspan::platform {

enum class FaultStep { Write = 0, Rename = 1, Flush = 2, Trash = 3, Close = 4 };

// From now on, the n-th step of this kind (counted from 1) fails; 0 disarms that kind.
void fault_arm(FaultStep step, uint64_t n);
// Disarms every kind and resets the counters.
void fault_reset();
// Counts one step of this kind; true when this is the step that must fail.
bool fault_due(FaultStep step);

}  // namespace larkspan::platform
