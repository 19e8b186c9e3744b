/*
 * Adds one thought together with the records that go with it. The tests come before the first
 * write, so a refusal leaves nothing behind. The row is then read back, so that the change record,
 * the revision and the returned thought all carry the rev the database gave it.
 */
#include "core/services/thoughts/insert_entry.h"

#include "core/base/ids.h"
#include "core/base/text.h"
#include "core/records/context.h"
#include "core/services/thoughts/save_entry.h"
#include "core/vault/recorders.h"

namespace mor {

namespace {

// The tests run in this order, so a moved parent in another context gets the message about the
// context.
Status check_parent(sql::Connection& conn, std::string_view context_id, const std::string& parent_id) {
  // Any failure to read the parent means the same to the writer: it is not there to add beneath.
  auto parent = get_entry(conn, parent_id);
  if (!parent) return fail(CoreError::not_found("the thought you are adding beneath no longer exists"));
  if (parent->context_id != context_id)
    return fail(CoreError::invalid("a thought can only be added beneath a thought in the same context"));
  if (parent->moved_to)
    return fail(CoreError::invalid(
        "the thought you are adding beneath was moved to another context; restore it here first"));
  return {};
}

}  // namespace

Result<Entry> insert_entry(WriteTx& tx, std::string_view context_id, const std::optional<std::string>& parent_id,
                           EntryKind kind, std::string_view body, std::string_view rationale) {
  if (trim_white_space(body).empty()) return fail(CoreError::invalid("an entry needs some text"));
  MOR_TRY(require_unarchived_context(tx.conn, context_id));
  if (parent_id) MOR_TRY(check_parent(tx.conn, context_id, *parent_id));

  const std::string id = new_uuid_v7();
  // ?6 fills both times, so a new thought starts with them equal. The rev is not listed and comes
  // from the table's default.
  MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO entries(id, context_id, kind, body, rationale, created_at, "
                                       "updated_at, parent_id, origin_kind, origin_identity) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7, ?8, ?9)"));
  stmt.bind(1, id).bind(2, context_id).bind(3, entry_kind_word(kind)).bind(4, body).bind(5, rationale);
  stmt.bind(6, tx.now).bind(7, parent_id).bind(8, actor_kind_word(tx.actor.kind)).bind(9, tx.actor.identity);
  MOR_TRY(stmt.run());

  MOR_ASSIGN(Entry entry, get_entry(tx.conn, id));
  MOR_TRY(record_change(tx, "entry", id, "put", entry.rev));
  // Named because RevisionInput is handed its address, so it must live until record_revision
  // returns.
  TextMap fields = entry_revision_fields(entry);
  MOR_TRY(record_revision(tx.conn, tx.now, tx.device_id, tx.actor,
                          RevisionInput{"entry", id, entry.rev, &fields, std::nullopt}));
  MOR_TRY(touch_context(tx, context_id));
  return entry;
}

}  // namespace mor
