/*
 * Deletes a context by stamping tombstones on it and on what it holds. The context is loaded
 * first, then its sub-contexts are counted, and only then do the tables of kContextRows go through
 * tombstone_rows, with the context's own row last. Everything runs in the caller's write with its
 * single tx.now.
 */
#include "core/services/contexts/delete_context.h"

#include <utility>
#include <vector>

#include "core/records/context.h"

namespace mor {

namespace {

// One table's statements and the entity name for its change rows. Both statements must keep the
// same WHERE conditions, or the rows stamped and the rows recorded would differ.
struct ContextRows {
  std::string_view select;
  std::string_view tombstone;
  std::string_view entity;
};

// In this order: thoughts, references, checkpoints.
constexpr ContextRows kContextRows[] = {
    {"SELECT id, rev FROM entries WHERE context_id = ?1 AND deleted_at IS NULL",
     "UPDATE entries SET deleted_at = ?2, updated_at = ?2 WHERE context_id = ?1 AND deleted_at IS NULL", "entry"},
    {"SELECT id, rev FROM refs WHERE context_id = ?1 AND deleted_at IS NULL",
     "UPDATE refs SET deleted_at = ?2, updated_at = ?2 WHERE context_id = ?1 AND deleted_at IS NULL", "ref"},
    {"SELECT id, rev FROM checkpoints WHERE context_id = ?1 AND deleted_at IS NULL",
     "UPDATE checkpoints SET deleted_at = ?2, updated_at = ?2 WHERE context_id = ?1 AND deleted_at IS NULL",
     "checkpoint"},
};

// Collects id and rev of the live rows before the update; afterwards the same select would find
// none, as deleted_at is then set.
Status tombstone_rows(WriteTx& tx, std::string_view context_id, const ContextRows& rows) {
  std::vector<std::pair<std::string, int64_t>> live;
  {
    MOR_ASSIGN(auto select, tx.conn.cached(rows.select));
    select.bind(1, context_id);
    for (;;) {
      MOR_ASSIGN(bool row, select.step());
      if (!row) break;
      MOR_ASSIGN(std::string id, select.text(0));
      MOR_ASSIGN(int64_t rev, select.integer(1));
      live.emplace_back(std::move(id), rev);
    }
  }
  MOR_ASSIGN(auto update, tx.conn.cached(rows.tombstone));
  update.bind(1, context_id).bind(2, tx.now);
  MOR_TRY(update.run());
  // The rev is the one read above, since a tombstone does not raise it.
  for (const auto& [id, rev] : live) MOR_TRY(record_change(tx, rows.entity, id, "delete", rev));
  return {};
}

}  // namespace

Result<int64_t> count_live_subcontexts(sql::Connection& conn, std::string_view id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT COUNT(*) FROM contexts WHERE parent_id = ?1 AND deleted_at IS NULL"));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  (void)row;  // COUNT(*) always gives one row
  return stmt.integer(0);
}

Status delete_context(WriteTx& tx, std::string_view id) {
  // Fails for a missing or deleted context, and keeps the rev for the change row at the end.
  MOR_ASSIGN(Context context, load_context(tx.conn, id));
  MOR_ASSIGN(int64_t subcontexts, count_live_subcontexts(tx.conn, id));
  if (subcontexts > 0) return fail(CoreError::invalid("move or delete its sub-contexts first"));
  for (const ContextRows& rows : kContextRows) MOR_TRY(tombstone_rows(tx, id, rows));
  MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE contexts SET deleted_at = ?2, updated_at = ?2 WHERE id = ?1"));
  stmt.bind(1, id).bind(2, tx.now);
  MOR_TRY(stmt.run());
  return record_change(tx, "context", id, "delete", context.rev);
}

}  // namespace mor
