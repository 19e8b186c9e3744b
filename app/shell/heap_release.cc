/*
 * Sets two process-wide glibc malloc thresholds, and on request returns free pages with no extra
 * room kept at the top.
 */
#include "app/shell/heap_release.h"

#include <malloc.h>

namespace mor::app {

namespace {
constexpr int kMappedBlockBytes = 128 * 1024;  // glibc's own starting value
constexpr int kKeptTopBytes = 1024 * 1024;
}  // namespace

void set_heap_thresholds() {
  mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
  mallopt(M_TRIM_THRESHOLD, kKeptTopBytes);
}

void return_free_heap_pages() { malloc_trim(0); }

}  // namespace mor::app
