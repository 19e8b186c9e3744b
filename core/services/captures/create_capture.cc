/*
 * Stores a new capture from text, a recording or both, and can file it at once as an entry in a
 * context. Checks that need no database come first, and everything else runs in one write
 * transaction. There the position is worked out before the row is inserted and logged; for a filed
 * capture, the entry, its link back to the capture and the filed mark follow in that order, since
 * the link needs both ids.
 */
#include "core/base/ids.h"
#include "core/base/outside_text.h"
#include "core/base/text.h"
#include "core/services/captures/inbox_task.h"
#include "core/services/thoughts/insert_entry.h"
#include "core/services/thoughts/put_link.h"
#include "core/services/vault_operations.h"
#include "core/vault/write_tx.h"

namespace mor {

namespace {

// The context the user was in: any row, archived or deleted ones too, since it only hints.
Status require_during_context(sql::Connection& conn, const std::optional<std::string>& id) {
  if (!id) return {};
  MOR_ASSIGN(auto stmt, conn.cached("SELECT 1 FROM contexts WHERE id = ?1"));
  stmt.bind(1, *id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(not_found_named("context", *id));
  return {};
}

// Positions are one sequence over every capture, whatever its state.
Result<double> new_position(WriteTx& tx, const std::optional<std::string>& parent_id) {
  // A parent must be a task in the Inbox, and this is checked before any position is computed.
  if (parent_id) MOR_TRY(require_inbox_task(tx.conn, *parent_id, "given a subtask"));
  // The Inbox lists positions in ascending order, so a new top-level task goes ahead of everything
  // and a subtask after everything. With positions 1 to 6 in use, a task gets 0 and a subtask 7;
  // in an empty table they get -1 and 1.
  MOR_ASSIGN(auto stmt, tx.conn.cached(parent_id ? "SELECT COALESCE(MAX(position), 0) + 1 FROM captures"
                                                 : "SELECT COALESCE(MIN(position), 0) - 1 FROM captures"));
  MOR_ASSIGN(bool row, stmt.step());
  // An aggregate without GROUP BY gives one row even for an empty table, so this branch only
  // guards against the unexpected.
  if (!row) return fail(CoreError::db(SQLITE_DONE, "no capture position was computed"));
  return stmt.real(0);
}

Status insert_capture(WriteTx& tx, const std::string& id, const NewCapture& input, std::string_view raw_text,
                      double position) {
  // An input mode that was given wins; otherwise a recording makes it Voice, even when text comes
  // with it.
  const InputMode mode = input.input_mode.value_or(input.audio_sha256 ? InputMode::Voice : InputMode::Text);
  MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO captures(id, raw_text, source, input_mode, audio_sha256, "
                                       "audio_mime, audio_ms, during_context_id, created_at, updated_at, origin_kind, "
                                       "origin_identity, parent_id, position) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9, ?10, ?11, ?12, ?13)"));
  stmt.bind(1, id).bind(2, raw_text).bind(3, input.source.value_or("app")).bind(4, input_mode_word(mode));
  stmt.bind(5, input.audio_sha256).bind(6, input.audio_mime).bind(7, input.audio_ms).bind(8, input.during_context_id);
  // Parameter 9 fills both created_at and updated_at, so a new row has the same time in each.
  stmt.bind(9, tx.now).bind(10, actor_kind_word(tx.actor.kind)).bind(11, tx.actor.identity);
  stmt.bind(12, input.parent_id).bind(13, position);
  return stmt.run();
}

}  // namespace

Result<Capture> create_capture(const Vault& vault, const NewCapture& input) {
  const bool no_words = trim_white_space(input.text).empty();
  if (no_words && !input.audio_sha256) return fail(CoreError::invalid("nothing to capture"));
  // Filing takes a capture out of the Inbox, where a subtask has to stay, so a parent and a
  // context exclude each other.
  if (input.parent_id && input.context_id) return fail(CoreError::invalid("a subtask stays in the Inbox"));
  MOR_TRY(check_stored_text(input.text, "a capture"));
  MOR_TRY(check_given_text(input.source, "a capture's source"));
  MOR_TRY(check_given_text(input.audio_mime, "a recording's type"));
  // A recording without words keeps raw_text empty: the schema lets raw_text
  // be written once, while it is empty, so its transcript can be stored later.
  const std::string_view raw_text = no_words ? std::string_view("") : std::string_view(input.text);

  return write_tx(vault, [&](WriteTx& tx) -> Result<Capture> {
    const std::string id = new_uuid_v7();
    MOR_TRY(require_during_context(tx.conn, input.during_context_id));
    MOR_ASSIGN(double position, new_position(tx, input.parent_id));
    MOR_TRY(insert_capture(tx, id, input, raw_text, position));
    // The insert names no rev, so the row starts at the column's default. The 1 logged here and
    // the 1 passed to mark_capture_filed both depend on that default.
    MOR_TRY(record_change(tx, "capture", id, "put", 1));

    if (input.context_id) {
      // The capture row is already inserted at this point, so the refusal relies on write_tx
      // dropping what a failed callback wrote.
      if (no_words) return fail(CoreError::invalid("a voice capture without text cannot be filed as an entry yet"));
      MOR_ASSIGN(Entry entry, insert_entry(tx, *input.context_id, std::nullopt, input.kind.value_or(EntryKind::Thought),
                                           input.text, ""));
      MOR_TRY(put_link(tx, EntityType::Entry, entry.id, EntityType::Capture, id, Relation::DerivedFrom, ""));
      MOR_TRY(mark_capture_filed(tx, id, 1));
    }
    // Read back last, so the caller sees the column defaults and, for a filed capture, the state
    // after filing.
    return get_capture(tx.conn, id);
  });
}

}  // namespace mor
