// Giving back the memory of the pages the writer keeps cached between writes.
#pragma once

#include "core/vault/vault.h"

namespace mor {

// Frees every page the writer has cached (none is in use between writes):
// making or upgrading the schema fills its cache with pages that the writes to
// come mostly do not touch, and SQLite would keep them for the vault's life.
// The next writes read the pages they need again. Waits for a write in progress.
void release_writer_cache(VaultShared& shared);

}  // namespace mor
