/*
 * Writes new notes and the history of their text inside a transaction that the caller owns.
 * insert_note stores the row, reads it back, records the change and then passes the stored note to
 * record_note_revision. That function compares the text with the newest revision and either skips
 * it or adds a row. Callers that update a note must write the row and record the change
 * themselves, since adding a revision does neither.
 */
#include "core/services/notebooks/note_writes.h"

#include "core/base/ids.h"

namespace mor {

namespace {

// Edits by one actor closer together than this leave one revision between them.
constexpr int64_t kRevisionWindowMs = 120'000;

struct LatestNoteRevision {
  std::string title;
  std::string body;
  int64_t created_at = 0;
  std::string actor_kind;
  std::string actor_identity;
};

// An empty optional means the note has no revision yet, and a failed read is an error. The rowid
// decides between revisions made in the same millisecond.
Result<std::optional<LatestNoteRevision>> latest_note_revision(sql::Connection& conn, std::string_view note_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT title, body, created_at, actor_kind, actor_identity FROM "
                                    "exploration_note_revisions WHERE note_id = ?1 "
                                    "ORDER BY created_at DESC, rowid DESC LIMIT 1"));
  stmt.bind(1, note_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<LatestNoteRevision>{};
  LatestNoteRevision latest;
  MOR_ASSIGN(latest.title, stmt.text(0));
  MOR_ASSIGN(latest.body, stmt.text(1));
  MOR_ASSIGN(latest.created_at, stmt.integer(2));
  MOR_ASSIGN(latest.actor_kind, stmt.text(3));
  MOR_ASSIGN(latest.actor_identity, stmt.text(4));
  return std::optional<LatestNoteRevision>(std::move(latest));
}

}  // namespace

Status record_note_revision(WriteTx& tx, const Note& note, bool coalesce) {
  MOR_ASSIGN(auto latest, latest_note_revision(tx.conn, note.id));
  if (latest) {
    // Only the newest revision is compared, so going from A to B and back to A can store A twice.
    if (latest->title == note.title && latest->body == note.body) return {};
    const bool same_actor =
        latest->actor_kind == actor_kind_word(tx.actor.kind) && latest->actor_identity == tx.actor.identity;
    // The window runs from the last stored revision, not the last save, so steady typing still
    // leaves history. After a revision at 0 s, saves at 60 s and 119 s are skipped and one at 120
    // s is stored.
    if (coalesce && same_actor && tx.now - latest->created_at < kRevisionWindowMs) return {};
  }
  MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO exploration_note_revisions(id, note_id, rev, title, body, "
                                       "device_id, actor_kind, actor_identity, created_at) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
  // The rev is that of the note passed in, while the time and actor are the transaction's, which
  // may differ from those of the text's last edit.
  stmt.bind(1, new_uuid_v7()).bind(2, note.id).bind(3, note.rev).bind(4, note.title).bind(5, note.body);
  stmt.bind(6, tx.device_id).bind(7, actor_kind_word(tx.actor.kind)).bind(8, tx.actor.identity).bind(9, tx.now);
  return stmt.run();
}

Result<Note> insert_note(WriteTx& tx, std::string_view notebook_id, const std::optional<std::string>& parent_id,
                         std::string_view title, int64_t position) {
  const std::string id = new_uuid_v7();
  {
    // Body and rev are left to the table's defaults, and ?6 gives both times the same value.
    MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO exploration_notes(id, exploration_id, parent_id, title, "
                                         "position, created_at, updated_at, origin_kind, origin_identity) "
                                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7, ?8)"));
    stmt.bind(1, id).bind(2, notebook_id).bind(3, parent_id).bind(4, title).bind(5, position).bind(6, tx.now);
    stmt.bind(7, actor_kind_word(tx.actor.kind)).bind(8, tx.actor.identity);
    MOR_TRY(stmt.run());
  }
  // Reading the row back picks up those defaults, so the caller and the first revision get the
  // note as stored.
  MOR_ASSIGN(Note note, load_note(tx.conn, id));
  // The literal 1 must match the rev a new row starts with.
  MOR_TRY(record_change(tx, "exploration_note", id, "put", 1));
  MOR_TRY(record_note_revision(tx, note, false));
  return note;
}

}  // namespace mor
