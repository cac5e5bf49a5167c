#pragma once
// A seam for crash tests: makes the n-th write, rename, flush, recycle or close step of the file
// operations fail as if the system had refused it, or end the process there as a kill would. Disarmed (the normal
// state) it costs one atomic load per step. Only tests arm it.

#include <cstdint>

namespace larkspan::platform {

enum class FaultStep { Write = 0, Rename = 1, Flush = 2, Trash = 3, Close = 4 };

// From now on, the n-th step of this kind (counted from 1) fails; 0 disarms that kind.
void fault_arm(FaultStep step, uint64_t n);
// The exit status of a process ended by fault_arm_exit.
inline constexpr int kFaultExitStatus = 86;
// A kill at a chosen point: from now on, the n-th step of this kind ends the process at once, with
// kFaultExitStatus and without any clean-up, before the step is done. Only for a child process.
void fault_arm_exit(FaultStep step, uint64_t n);
// Disarms every kind and resets the counters.
void fault_reset();
// Counts one step of this kind; true when this is the step that must fail.
bool fault_due(FaultStep step);

}  // namespace larkspan::platform
