#pragma once
// How the process's allocator treats freed memory; set once at start-up, before any thread starts.

namespace larkspan::platform {

// A list of 100,000 items is some hundreds of MiB of small records, built and dropped on every list
// query. By default each thread allocates from its own arena, whose heaps go back to the system as soon
// as they are empty, large blocks are mapped and unmapped one by one, and the main heap is trimmed after
// a few MiB: every list then pays again for fresh pages from the system. This keeps freed memory for
// reuse instead: one shared arena (each thread still has its own cache of small blocks), every block
// taken from the heap, and the heap trimmed only once more than 256 MiB lies free at its top. Returns
// false when the allocator refused a setting; the program works the same either way, only slower.
bool tune_allocator();

}  // namespace larkspan::platform
