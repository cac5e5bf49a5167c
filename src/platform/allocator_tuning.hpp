#pragma once
// How the process's allocator treats freed memory; set once at start-up, before any thread starts.

namespace larkspan::platform {

// A list of 100,000 items is many MiB of small records, built and dropped on every list query. By
// default large blocks are mapped and unmapped one by one and the heap is trimmed after a few MiB, so
// every list pays again for fresh pages from the system. This keeps freed memory for reuse instead:
// every block is taken from the heap, and a heap is trimmed only once more than 16 MiB lies free at its
// top. (Not more: the heap of a thread other than the main one spans at most 64 MiB, and its free top
// goes back to the system only past this threshold, never through malloc_trim; with a higher one,
// whatever a refresh's threads freed last stayed resident, up to 64 MiB at a time.) Threads share two
// arenas instead of one each (up to eight per core): what one thread freed, such as the last list, is
// then there for the next one, such as a refresh, rather than kept beside it in a heap of its own,
// which over a session of refreshes grew the program by a third. (Two, not one: a single shared arena
// would make the walker threads of the storage analysis wait on each other.) Returns false when the
// allocator refused a setting; the program works the same either way, only slower.
bool tune_allocator();

// Gives the free memory inside every heap, and the free top of the main one, back to the system: what
// the threads of a finished task freed stays in their heaps otherwise, as the tuning above keeps it.
// Call it after a long task, not per list.
void release_free_memory();

}  // namespace larkspan::platform
