/*
 * Compares an edited context with the stored one by their revision fields and, if they differ,
 * writes the row, a change row and a revision in the caller's write.
 */
#include "core/services/contexts/save_context.h"

#include "core/vault/recorders.h"

namespace mor {

Result<Context> save_context(WriteTx& tx, const Context& stored, Context changed, std::optional<int64_t> window_ms) {
  TextMap fields = context_revision_fields(changed);
  // Compared before the stamps below, so times and rev cannot make an unchanged context look
  // edited.
  if (fields == context_revision_fields(stored)) return stored;

  changed.rev = stored.rev + 1;
  changed.updated_at = tx.now;
  // A save by another actor keeps the stored time, whatever the edited copy holds.
  changed.last_active_at = tx.actor.is_user() ? tx.now : stored.last_active_at;
  // The caller loaded the live row in this same write, so no deleted_at test here.
  MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE contexts SET parent_id = ?2, title = ?3, description = ?4, "
                                       "finished = ?5, current_state = ?6, next_action = ?7, scratchpad = ?8, "
                                       "outcome = ?9, last_active_at = ?10, updated_at = ?11, rev = ?12 WHERE id = ?1"));
  stmt.bind(1, changed.id).bind(2, changed.parent_id).bind(3, changed.title).bind(4, changed.description);
  if (changed.finished)
    stmt.bind(5, finished_word(*changed.finished));
  else
    stmt.bind(5, sql::null);
  stmt.bind(6, changed.current_state).bind(7, changed.next_action).bind(8, changed.scratchpad);
  stmt.bind(9, changed.outcome).bind(10, changed.last_active_at).bind(11, changed.updated_at).bind(12, changed.rev);
  MOR_TRY(stmt.run());

  MOR_TRY(record_change(tx, "context", changed.id, "put", changed.rev));
  // Uses the fields taken at the top; rev travels separately. window_ms decides whether this
  // revision may be folded.
  MOR_TRY(record_revision(tx.conn, tx.now, tx.device_id, tx.actor,
                          RevisionInput{"context", changed.id, changed.rev, &fields, window_ms}));
  return changed;
}

}  // namespace mor
