#include "platform/allocator_tuning.hpp"

#include <malloc.h>

namespace larkspan::platform {

bool tune_allocator() {
  // Below the 64 MiB a thread heap can span: a thread heap's free top goes back to the system only when
  // it passes this, and malloc_trim never touches it.
  constexpr int kTrimThreshold = 16 << 20;
  constexpr int kArenas = 2;
  bool accepted = mallopt(M_ARENA_MAX, kArenas) == 1;
  accepted = mallopt(M_MMAP_MAX, 0) == 1 && accepted;
  accepted = mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1 && accepted;
  return accepted;
}

void release_free_memory() { (void)malloc_trim(0); }

}  // namespace larkspan::platform
