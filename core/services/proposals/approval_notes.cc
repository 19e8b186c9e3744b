/*
 * Writes the notes of an approval through the caller's transaction. Replacing and inserting both
 * finish in record_written_note, which loads the stored note again, so the revision and the logged
 * change carry the rev the database holds. A note that goes beside another first pushes the later
 * siblings down, so its position is free when it is inserted. The transaction's actor signs what
 * is recorded; it is swapped for the writer during the revision and then put back.
 */
#include "core/services/proposals/approval_notes.h"

#include "core/base/ids.h"
#include "core/records/note.h"
#include "core/services/notebooks/note_writes.h"

namespace mor {

namespace {

// The note's revision signed by the section's writer, then its change signed by the approver.
Status record_written_note(WriteTx& tx, std::string_view note_id, const Actor& writer) {
  // This has to be a copy, since the next line overwrites tx.actor.
  const Actor approver = tx.actor;
  tx.actor = writer;
  auto note = load_note(tx.conn, note_id);
  // A failure is kept in `revision` instead of being returned here, so the approver is back in
  // tx.actor on the error path too. Past the MOR_TRY below, `note` is known to hold a value.
  Status revision = note ? record_note_revision(tx, *note, false) : Status(fail(note.error()));
  tx.actor = approver;
  MOR_TRY(revision);
  return record_change(tx, "exploration_note", note_id, "put", note->rev);
}

struct NotePlace {
  std::optional<std::string> parent_id;
  int64_t position = 0;
};

// An empty optional means the note is absent or deleted, which is not an error: write_new_note
// then appends instead.
Result<std::optional<NotePlace>> live_note_place(sql::Connection& conn, std::string_view note_id) {
  MOR_ASSIGN(auto s, conn.cached("SELECT parent_id, position FROM exploration_notes WHERE id = ?1 AND deleted_at IS NULL"));
  s.bind(1, note_id);
  MOR_ASSIGN(bool row, s.step());
  if (!row) return std::optional<NotePlace>{};
  NotePlace place;
  MOR_ASSIGN(place.parent_id, s.optional_text(0));
  MOR_ASSIGN(place.position, s.integer(1));
  return std::optional<NotePlace>(std::move(place));
}

Result<int64_t> next_position(sql::Connection& conn, std::string_view notebook_id,
                              const std::optional<std::string>& parent) {
  // IS matches a null parent, where = would match no top-level note. MAX over no rows is null and
  // becomes 0; positions 0, 1 and 3 give 4, so gaps are not filled.
  MOR_ASSIGN(auto s, conn.cached("SELECT COALESCE(MAX(position) + 1, 0) FROM exploration_notes WHERE "
                                 "exploration_id = ?1 AND parent_id IS ?2 AND deleted_at IS NULL"));
  s.bind(1, notebook_id).bind(2, parent);
  MOR_ASSIGN(bool row, s.step());
  if (!row) return int64_t{0};
  return s.integer(0);
}

// The live siblings after `place` move down one, each with a new rev and its change.
Status make_room_after(WriteTx& tx, std::string_view notebook_id, const NotePlace& place) {
  struct Moved {
    std::string id;
    int64_t rev = 0;
  };
  // The rows are gathered before the first update because the updates change `position`, the
  // column this query filters on; a scan still running could meet a row it had already moved.
  std::vector<Moved> later;
  {
    MOR_ASSIGN(auto s, tx.conn.cached("SELECT id, rev FROM exploration_notes WHERE exploration_id = ?1 AND "
                                      "parent_id IS ?2 AND deleted_at IS NULL AND position > ?3"));
    s.bind(1, notebook_id).bind(2, place.parent_id).bind(3, place.position);
    while (true) {
      MOR_ASSIGN(bool row, s.step());
      if (!row) break;
      Moved m;
      MOR_ASSIGN(m.id, s.text(0));
      MOR_ASSIGN(m.rev, s.integer(1));
      later.push_back(std::move(m));
    }
  }
  MOR_ASSIGN(auto move, tx.conn.cached("UPDATE exploration_notes SET position = position + 1, rev = ?2, "
                                       "updated_at = ?3 WHERE id = ?1"));
  // With `place` at 3 and siblings at 4 and 5, these become 5 and 6 and leave 4 free for the new
  // note.
  for (const Moved& m : later) {
    move.bind(1, m.id).bind(2, m.rev + 1).bind(3, tx.now);
    MOR_TRY(move.run());
    // SQLite refuses new bindings on a statement that has run and was not reset, so the next round
    // depends on this.
    move.reset();
    MOR_TRY(record_change(tx, "exploration_note", m.id, "put", m.rev + 1));
  }
  return {};
}

}  // namespace

Status replace_note_text(WriteTx& tx, std::string_view note_id, const SectionText& text) {
  {
    // The database raises rev here; record_written_note reads the new value back for the revision
    // and the log.
    MOR_ASSIGN(auto s, tx.conn.cached("UPDATE exploration_notes SET title = ?2, body = ?3, generated_hash = ?4, "
                                      "rev = rev + 1, updated_at = ?5 WHERE id = ?1"));
    s.bind(1, note_id).bind(2, text.title).bind(3, text.body).bind(4, text.generated_hash).bind(5, tx.now);
    MOR_TRY(s.run());
  }
  return record_written_note(tx, note_id, text.writer);
}

Result<std::string> write_new_note(WriteTx& tx, std::string_view notebook_id, const std::optional<std::string>& parent,
                                   const std::optional<std::string>& beside, const SectionText& text) {
  std::optional<NotePlace> next_to;
  // An applied parent wins over `beside`, so the neighbour is looked up just for a note that has
  // no parent to go under.
  if (beside && !parent) {
    MOR_ASSIGN(next_to, live_note_place(tx.conn, *beside));
  }
  NotePlace place{parent, 0};
  if (next_to) {
    MOR_TRY(make_room_after(tx, notebook_id, *next_to));
    // The new note shares its neighbour's parent, which may itself be nested, and takes the place
    // that was just freed.
    place = {next_to->parent_id, next_to->position + 1};
  } else {
    MOR_ASSIGN(place.position, next_position(tx.conn, notebook_id, parent));
  }
  std::string id = new_uuid_v7();
  {
    // One value, ?7, fills both created_at and updated_at. The rev is not set here; it comes from
    // the table and is read back afterwards.
    MOR_ASSIGN(auto s, tx.conn.cached("INSERT INTO exploration_notes(id, exploration_id, parent_id, title, body, "
                                      "position, created_at, updated_at, origin_kind, origin_identity, generated_hash) "
                                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8, ?9, ?10)"));
    s.bind(1, id).bind(2, notebook_id).bind(3, place.parent_id).bind(4, text.title).bind(5, text.body);
    s.bind(6, place.position).bind(7, tx.now).bind(8, actor_kind_word(text.writer.kind));
    s.bind(9, text.writer.identity).bind(10, text.generated_hash);
    MOR_TRY(s.run());
  }
  MOR_TRY(record_written_note(tx, id, text.writer));
  return id;
}

Status record_note_sources(WriteTx& tx, std::string_view note_id, std::string_view generation_id,
                           const std::vector<ProposalSource>& sources) {
  MOR_ASSIGN(auto s, tx.conn.cached("INSERT INTO exploration_note_sources(id, note_id, generation_id, source_type, "
                                    "source_id, source_rev, context_id, actor_kind, actor_identity, created_at) "
                                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
  // These rows are signed by tx.actor, which is the approver again by now, even where the model
  // wrote the note.
  auto insert = [&](const ProposalSource& source, const std::optional<std::string>& context) -> Status {
    s.bind(1, new_uuid_v7()).bind(2, note_id).bind(3, generation_id).bind(4, source.source_type).bind(5, source.id);
    s.bind(6, source.rev).bind(7, context).bind(8, actor_kind_word(tx.actor.kind)).bind(9, tx.actor.identity);
    s.bind(10, tx.now);
    MOR_TRY(s.run());
    s.reset();
    return {};
  };
  for (const ProposalSource& source : sources) {
    if (source.contexts.empty()) MOR_TRY(insert(source, std::nullopt));
    for (const std::string& context : source.contexts) MOR_TRY(insert(source, context));
  }
  return {};
}

}  // namespace mor
