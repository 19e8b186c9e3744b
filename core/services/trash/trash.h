// Trash and restore. Nothing is erased: a deletion sets deleted_at, one time on
// every row it deletes, and these operations are the way back. What one
// deletion took together (same deleted_at) is listed as one line and comes
// back together; a place that is gone sends the restored thing to the top level.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/records/entity_type.h"
#include "core/services/trash/trash_item.h"
#include "core/vault/vault.h"

namespace mor {

// Deleted contexts, thoughts, Inbox items, notebooks and notes, the 200 newest
// of each, newest first; lines with equal deleted_at keep that kind order.
// Fails only with Db.
Result<std::vector<TrashItem>> trash_list(VaultShared& shared);

// The latest deletion of a thought of a live context (not one taken with the
// thought above it), later stored first on equal times; none when there is none.
Result<std::optional<TrashItem>> entry_latest_deletion(VaultShared& shared, std::string_view context_id);

// Fails with the closing refusal; NotFound "deleted <kind> <id>" when the thing
// is not in the trash; Invalid "restore its context first" for a thought of a
// deleted context; ensure_notebook_live's errors for a note; Invalid "ref
// cannot be restored from trash" (or checkpoint); Db.
Status trash_restore(const Vault& vault, EntityType entity_type, std::string_view id);

}  // namespace mor
