// Reading checkpoints back: a context's list (summaries, snapshots unread),
// one checkpoint whole with its parsed snapshot, and a context's latest.
#pragma once

#include <optional>
#include <vector>

#include "core/records/checkpoint.h"
#include "core/vault/vault.h"

namespace mor {

// Newest first, ties by insertion order; an unknown or deleted context gives
// an empty list. The connection's caller holds its lock.
Result<std::vector<CheckpointSummary>> list_checkpoint_summaries(sql::Connection& conn, std::string_view context_id);
Result<std::vector<CheckpointSummary>> list_checkpoints(const Vault& vault, std::string_view context_id);

// The live checkpoint, NotFound "checkpoint <id>"; an unreadable snapshot is a Db error.
Result<Checkpoint> load_checkpoint(sql::Connection& conn, std::string_view id);
Result<Checkpoint> get_checkpoint(const Vault& vault, std::string_view id);

// A checkpoint row with its snapshot still as stored, for callers that must
// go on when the text cannot be read.
struct StoredCheckpoint {
  Checkpoint checkpoint;  // snapshot left empty
  std::string snapshot_text;
};

// The context's latest live checkpoint of any kind (created_at, then rid), or none.
Result<std::optional<StoredCheckpoint>> load_latest_checkpoint_row(sql::Connection& conn,
                                                                   std::string_view context_id);
// The same with its snapshot read; an unreadable snapshot is a Db error.
Result<std::optional<Checkpoint>> load_latest_checkpoint(sql::Connection& conn, std::string_view context_id);

}  // namespace mor
