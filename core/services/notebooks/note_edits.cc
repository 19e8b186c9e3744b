// Adding a note to a level and saving a note's title and text.
#include "core/base/outside_text.h"
#include "core/base/text.h"
#include "core/services/notebooks/note_writes.h"
#include "core/services/notebooks/notebook_operations.h"

namespace mor {

namespace {

// One past the largest live position of the level; 0 on an empty level.
Result<int64_t> next_position(sql::Connection& conn, std::string_view notebook_id,
                              const std::optional<std::string>& parent_id) {
  // The match uses IS because a top-level note has a NULL parent, and "= NULL" would match no row.
  // Gaps are not filled: live positions 0, 1 and 4 give 5.
  MOR_ASSIGN(auto stmt, conn.cached("SELECT COALESCE(MAX(position) + 1, 0) FROM exploration_notes "
                                    "WHERE exploration_id = ?1 AND parent_id IS ?2 AND deleted_at IS NULL"));
  stmt.bind(1, notebook_id).bind(2, parent_id);
  MOR_ASSIGN(bool row, stmt.step());
  // An aggregate without GROUP BY gives one row even for an empty level, so a missing row is an
  // error and not position 0.
  if (!row) return fail(CoreError::db(SQLITE_DONE, "no note position was computed"));
  return stmt.integer(0);
}

}  // namespace

// The position is computed and used within one write transaction, so no other writer can take it
// in between.
Result<Note> add_note(const Vault& vault, std::string_view notebook_id, const std::optional<std::string>& parent_id,
                      std::string_view title) {
  MOR_TRY(check_stored_text(title, "a note's title"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<Note> {
    MOR_TRY(ensure_notebook_live(tx.conn, notebook_id));
    // A parent must load as a note and belong to the same notebook; without a parent the note goes
    // to the top level.
    if (parent_id) {
      MOR_ASSIGN(Note parent, load_note(tx.conn, *parent_id));
      if (parent.exploration_id != notebook_id) return fail(CoreError::invalid("a note stays in its own notebook"));
    }
    MOR_ASSIGN(int64_t position, next_position(tx.conn, notebook_id, parent_id));
    return insert_note(tx, notebook_id, parent_id, trim_white_space(title), position);
  });
}

Result<Note> save_note(const Vault& vault, std::string_view id, const NotePatch& patch, bool settle) {
  MOR_TRY(check_given_text(patch.title, "a note's title"));
  MOR_TRY(check_given_text(patch.body, "a note"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<Note> {
    MOR_ASSIGN(Note note, load_note(tx.conn, id));
    MOR_TRY(ensure_notebook_live(tx.conn, note.exploration_id));
    // The check is optional: a patch without expected_rev overwrites whatever is stored. With
    // expected_rev 3 and stored rev 4 the save stops before any write.
    if (patch.expected_rev && *patch.expected_rev != note.rev)
      return fail(CoreError::conflict("note changed (have rev " + std::to_string(*patch.expected_rev) +
                                      ", stored rev " + std::to_string(note.rev) + ")"));

    const std::string& title = patch.title ? *patch.title : note.title;
    const std::string& body = patch.body ? *patch.body : note.body;
    // An unchanged text leaves rev and updated_at alone and records no change, so a repeated save
    // does not make another editor's expected_rev stale.
    if (title == note.title && body == note.body) {
      // Nothing to write; a settle still keeps the text the editor lets go of.
      if (settle) MOR_TRY(record_note_revision(tx, note, false));
      return note;
    }
    Note saved = note;
    saved.title = title;
    saved.body = body;
    saved.updated_at = tx.now;
    // The new rev goes into the row, the change record and the revision, so the three must be
    // taken from the same saved copy.
    saved.rev = note.rev + 1;
    MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE exploration_notes SET title = ?2, body = ?3, updated_at = ?4, "
                                         "rev = ?5 WHERE id = ?1"));
    stmt.bind(1, saved.id).bind(2, saved.title).bind(3, saved.body).bind(4, saved.updated_at).bind(5, saved.rev);
    MOR_TRY(stmt.run());
    MOR_TRY(record_change(tx, "exploration_note", saved.id, "put", saved.rev));
    // An ordinary save may be folded into a recent revision by the same actor; a settling save is
    // kept whenever its text differs from the latest revision.
    MOR_TRY(record_note_revision(tx, saved, !settle));
    return saved;
  });
}

}  // namespace mor
