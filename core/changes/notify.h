// Announcing committed batches: the sink first, then every listener in the
// order added, on the committing thread, after the writer is unlocked.
#pragma once

#include "core/vault/vault.h"

namespace mor {

void notify_changes(VaultShared& shared, const ChangeBatch& batch);
void add_change_listener(VaultShared& shared, ChangeCallback listener);
void set_change_sink(VaultShared& shared, ChangeCallback sink);

}  // namespace mor
