/*
 * Turns rows of the checkpoints table into records, in two stages for a full checkpoint:
 * stored_from_row copies the columns and keeps the snapshot as text, then read_whole parses that
 * text. load_latest_checkpoint_row stops after the first stage, so its caller still has the row's
 * id and time when the text does not parse. Each query skips rows whose deleted_at is set. The
 * functions that take a Vault run the ones that take a connection inside with_reader.
 */
#include "core/services/checkpoints/checkpoints_read.h"

#include "core/base/outside_text.h"

namespace mor {

namespace {

// stored_from_row reads these columns by position, so a change of order here must be matched there
// and in kSnapshotColumn: created_at is at 6, origin_kind at 7.
constexpr std::string_view kFullColumns =
    "SELECT id, context_id, kind, note, snapshot, snapshot_version, created_at, origin_kind, origin_identity "
    "FROM checkpoints ";
constexpr int kSnapshotColumn = 4;

Result<StoredCheckpoint> stored_from_row(const sql::Statement& stmt) {
  StoredCheckpoint s;
  Checkpoint& c = s.checkpoint;
  MOR_ASSIGN(c.id, stmt.text(0));
  MOR_ASSIGN(c.context_id, stmt.text(1));
  MOR_ASSIGN(c.kind, checkpoint_kind_from_row(stmt, 2));
  MOR_ASSIGN(c.note, stmt.text(3));
  MOR_ASSIGN(s.snapshot_text, stmt.text(kSnapshotColumn));
  MOR_ASSIGN(c.created_at, stmt.integer(6));
  MOR_ASSIGN(c.origin, actor_from_row(stmt, 7));
  return s;
}

Result<Checkpoint> read_whole(StoredCheckpoint stored) {
  MOR_ASSIGN(stored.checkpoint.snapshot, read_checkpoint_snapshot(stored.snapshot_text, kSnapshotColumn));
  // A member of a local object is not moved implicitly on return; without std::move the checkpoint
  // would be copied.
  return std::move(stored.checkpoint);
}

}  // namespace

Result<std::vector<CheckpointSummary>> list_checkpoint_summaries(sql::Connection& conn, std::string_view context_id) {
  // rid settles ties: of two rows created at 1000, the one with the higher rid comes first.
  MOR_ASSIGN(auto stmt, conn.cached("SELECT id, context_id, kind, note, created_at FROM checkpoints "
                                    "WHERE context_id = ?1 AND deleted_at IS NULL ORDER BY created_at DESC, rid DESC"));
  stmt.bind(1, context_id);
  std::vector<CheckpointSummary> out;
  // Ends when step reports no further row; a failed read returns its error and drops the summaries
  // collected so far.
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return out;
    CheckpointSummary c;
    MOR_ASSIGN(c.id, stmt.text(0));
    MOR_ASSIGN(c.context_id, stmt.text(1));
    MOR_ASSIGN(c.kind, checkpoint_kind_from_row(stmt, 2));
    MOR_ASSIGN(c.note, stmt.text(3));
    MOR_ASSIGN(c.created_at, stmt.integer(4));
    out.push_back(std::move(c));
  }
}

Result<std::vector<CheckpointSummary>> list_checkpoints(const Vault& vault, std::string_view context_id) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) { return list_checkpoint_summaries(conn, context_id); });
}

Result<Checkpoint> load_checkpoint(sql::Connection& conn, std::string_view id) {
  MOR_ASSIGN(auto stmt, conn.cached(std::string(kFullColumns) + "WHERE id = ?1 AND deleted_at IS NULL"));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(not_found_named("checkpoint", id));
  MOR_ASSIGN(StoredCheckpoint stored, stored_from_row(stmt));
  return read_whole(std::move(stored));
}

Result<Checkpoint> get_checkpoint(const Vault& vault, std::string_view id) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) { return load_checkpoint(conn, id); });
}

Result<std::optional<StoredCheckpoint>> load_latest_checkpoint_row(sql::Connection& conn,
                                                                   std::string_view context_id) {
  MOR_ASSIGN(auto stmt, conn.cached(std::string(kFullColumns) +
                                    "WHERE context_id = ?1 AND deleted_at IS NULL "
                                    "ORDER BY created_at DESC, rid DESC LIMIT 1"));
  stmt.bind(1, context_id);
  MOR_ASSIGN(bool row, stmt.step());
  // No row is a success with nothing in it, where load_checkpoint answers NotFound.
  if (!row) return std::optional<StoredCheckpoint>{};
  MOR_ASSIGN(StoredCheckpoint stored, stored_from_row(stmt));
  return std::optional<StoredCheckpoint>(std::move(stored));
}

Result<std::optional<Checkpoint>> load_latest_checkpoint(sql::Connection& conn, std::string_view context_id) {
  MOR_ASSIGN(auto stored, load_latest_checkpoint_row(conn, context_id));
  if (!stored) return std::optional<Checkpoint>{};
  MOR_ASSIGN(Checkpoint c, read_whole(std::move(*stored)));
  return std::optional<Checkpoint>(std::move(c));
}

}  // namespace mor
