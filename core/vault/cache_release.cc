/*
 * Under the writer's mutex, frees its cached pages if the connection is set.
 */
#include "core/vault/cache_release.h"

namespace mor {

void release_writer_cache(VaultShared& shared) {
  std::lock_guard lock(shared.writer_mutex);
  if (shared.writer) sqlite3_db_release_memory(shared.writer.raw());
}

}  // namespace mor
