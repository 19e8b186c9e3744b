// Reading checkpoints back: a context's list (summaries, snapshots unread)
// and one checkpoint whole with its parsed snapshot.
#pragma once

#include <vector>

#include "core/records/checkpoint.h"
#include "core/vault/vault.h"

namespace mor {

// Newest first, ties by insertion order; an unknown or deleted context gives an empty list.
Result<std::vector<CheckpointSummary>> list_checkpoints(const Vault& vault, std::string_view context_id);

// The live checkpoint, NotFound "checkpoint <id>"; an unreadable snapshot is a Db error.
Result<Checkpoint> load_checkpoint(sql::Connection& conn, std::string_view id);
Result<Checkpoint> get_checkpoint(const Vault& vault, std::string_view id);

}  // namespace mor
