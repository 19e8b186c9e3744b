/*
 * Saves an edited entry by laying the permitted fields over the stored one and comparing the
 * revision fields of the two. Only a difference leads to writes, in this order: the row, its
 * change record, its revision, the highlights if the body differs, and the context. The first step
 * to fail ends the save with its error, and undoing the earlier steps is left to the surrounding
 * transaction.
 */
#include "core/services/thoughts/save_entry.h"

#include "core/services/thoughts/reanchor_highlights.h"
#include "core/vault/recorders.h"

namespace mor {

namespace {

// Progress belongs to open actions and questions that keep their kind;
// "considered" only to thoughts and observations.
void tidy_flags(const Entry& stored, Entry& e) {
  // Flags are only cleared here, never set. A question in progress that is turned into an action
  // loses the flag, because its kind no longer matches the stored one.
  if (e.kind == EntryKind::Action || e.kind == EntryKind::Question) {
    e.in_progress = e.in_progress && e.state == EntryState::Open && e.kind == stored.kind;
    e.considered = false;
  } else {
    e.in_progress = false;
    e.considered = e.considered && (e.kind == EntryKind::Thought || e.kind == EntryKind::Observation);
  }
}

}  // namespace

Result<Entry> save_entry(WriteTx& tx, const Entry& stored, const Entry& edit) {
  // Only these fields are the caller's to change; the parent never is.
  Entry changed = stored;
  changed.context_id = edit.context_id;
  changed.kind = edit.kind;
  changed.body = edit.body;
  changed.rationale = edit.rationale;
  changed.state = edit.state;
  changed.in_progress = edit.in_progress;
  changed.considered = edit.considered;
  changed.moved_to = edit.moved_to;
  changed.moved_at = edit.moved_at;
  // Tidying has to come before the comparison. Otherwise a flag the kind cannot hold, such as
  // in_progress on a plain thought, would look like a change and cost a rev.
  tidy_flags(stored, changed);
  // The same map is compared here and later handed to record_revision by address, so it must
  // outlive that call.
  TextMap fields = entry_revision_fields(changed);
  if (fields == entry_revision_fields(stored)) return stored;

  // The new rev comes from `stored`, not from the row, which is why `stored` has to be loaded in
  // this same write.
  changed.rev = stored.rev + 1;
  changed.updated_at = tx.now;
  // Opening again clears the time, any other new state stamps it with now, and an unchanged state
  // keeps the old time.
  if (changed.state != stored.state)
    changed.resolved_at = changed.state == EntryState::Open ? std::nullopt : std::optional<int64_t>(tx.now);

  MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE entries SET kind=?2, body=?3, rationale=?4, state=?5, resolved_at=?6, "
                                       "updated_at=?7, rev=?8, in_progress=?9, considered=?10, moved_to=?11, "
                                       "moved_at=?12 WHERE id=?1"));
  stmt.bind(1, changed.id).bind(2, entry_kind_word(changed.kind)).bind(3, changed.body).bind(4, changed.rationale);
  stmt.bind(5, entry_state_word(changed.state)).bind(6, changed.resolved_at).bind(7, tx.now).bind(8, changed.rev);
  stmt.bind(9, changed.in_progress ? 1 : 0).bind(10, changed.considered ? 1 : 0);
  stmt.bind(11, changed.moved_to).bind(12, changed.moved_at);
  MOR_TRY(stmt.run());

  MOR_TRY(record_change(tx, "entry", changed.id, "put", changed.rev));
  MOR_TRY(record_revision(tx.conn, tx.now, tx.device_id, tx.actor,
                          RevisionInput{"entry", changed.id, changed.rev, &fields, std::nullopt}));
  // The row already holds the new text by now, so the old body comes from `stored`.
  if (changed.body != stored.body) MOR_TRY(reanchor_highlights(tx, changed.id, stored.body, changed.body));
  MOR_TRY(touch_context(tx, changed.context_id));
  return changed;
}

Status touch_context(WriteTx& tx, std::string_view context_id) {
  // Both forms return rev without raising it, which saves a second query for the change record. No
  // returned row means no live context has this id.
  std::string_view sql =
      tx.actor.is_user()
          ? "UPDATE contexts SET last_active_at = ?2, updated_at = ?2 WHERE id = ?1 AND deleted_at IS NULL RETURNING rev"
          : "UPDATE contexts SET updated_at = ?2 WHERE id = ?1 AND deleted_at IS NULL RETURNING rev";
  MOR_ASSIGN(auto stmt, tx.conn.cached(sql));
  stmt.bind(1, context_id).bind(2, tx.now);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(CoreError::db(SQLITE_DONE, "no live context " + std::string(context_id) + " to touch"));
  MOR_ASSIGN(int64_t rev, stmt.integer(0));
  MOR_TRY(stmt.run());  // a RETURNING statement is finished before its result is used
  return record_change(tx, "context", context_id, "put", rev);
}

}  // namespace mor
