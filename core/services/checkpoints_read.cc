/*
 * Reads live checkpoints through a vault's reader connection. Listing steps through one statement
 * and builds summaries without touching the snapshot column; loading fetches one row and parses
 * its snapshot. get_checkpoint only borrows the reader and hands it to load_checkpoint, which can
 * also serve a caller that already holds a connection.
 */
#include "core/services/checkpoints_read.h"

namespace mor {

Result<std::vector<CheckpointSummary>> list_checkpoints(const Vault& vault, std::string_view context_id) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) -> Result<std::vector<CheckpointSummary>> {
    MOR_ASSIGN(auto stmt, conn.cached("SELECT id, context_id, kind, note, created_at FROM checkpoints "
                                      "WHERE context_id = ?1 AND deleted_at IS NULL ORDER BY created_at DESC, rid DESC"));
    stmt.bind(1, context_id);
    std::vector<CheckpointSummary> out;
    // The list is returned only once step reports no more rows; a failed step or column read
    // returns its error and drops the rows gathered so far.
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
  });
}

Result<Checkpoint> load_checkpoint(sql::Connection& conn, std::string_view id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT id, context_id, kind, note, snapshot, snapshot_version, created_at, "
                                    "origin_kind, origin_identity FROM checkpoints WHERE id = ?1 AND deleted_at IS NULL"));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  // A deleted checkpoint ends here too, since the statement filters on deleted_at.
  if (!row) return fail(CoreError::not_found("checkpoint " + std::string(id)));
  Checkpoint c;
  MOR_ASSIGN(c.id, stmt.text(0));
  MOR_ASSIGN(c.context_id, stmt.text(1));
  MOR_ASSIGN(c.kind, checkpoint_kind_from_row(stmt, 2));
  MOR_ASSIGN(c.note, stmt.text(3));
  MOR_ASSIGN(std::string snapshot, stmt.text(4));
  // A snapshot that does not parse fails the whole load, so no checkpoint is returned without its
  // picture.
  MOR_ASSIGN(c.snapshot, read_checkpoint_snapshot(snapshot, 4));
  MOR_ASSIGN(c.created_at, stmt.integer(6));
  MOR_ASSIGN(c.origin, actor_from_row(stmt, 7));
  return c;
}

Result<Checkpoint> get_checkpoint(const Vault& vault, std::string_view id) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) { return load_checkpoint(conn, id); });
}

}  // namespace mor
