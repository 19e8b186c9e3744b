// How the program's malloc heap gives pages back to the system.
#pragma once

namespace mor::app {

// Called first thing in main. A write's own transient blocks (SQLite's
// statement journal and the ephemeral tables of its statements, some 100 KiB)
// are freed at the top of a worker's heap; under glibc's 128 KiB trim
// threshold each write would hand those pages back and fault them in again.
// The top keeps up to 1 MiB instead. Setting it fixes the mmap threshold at
// 128 KiB too (glibc would raise it to each large block freed, a page body of
// several hundred KiB, and then keep the freed pages of later ones): every
// block of that size or more is mapped apart and unmapped when freed.
void set_heap_thresholds();

// Start-up frees much of what it made (page bodies, parsed replies, the
// writer's pages of the schema) in the middle of the malloc arenas, where
// glibc keeps the pages otherwise. Any thread; takes each arena's lock in turn.
void return_free_heap_pages();

}  // namespace mor::app
