/*
 * Turns rows of exploration_notes into notes and checks the notebook that holds them. Both note
 * readers build their SELECT from kNoteColumns and pass the stepped row to note_from_row, which
 * picks columns by position, so that list and the mapper must change together. Deleted notes are
 * filtered out in SQL, while the two notebook reads look at the row whether it is deleted or not.
 */
#include "core/records/note.h"

#include "core/base/outside_text.h"
#include "core/records/row_readers.h"

namespace mor {

Result<Note> note_from_row(const sql::Statement& row) {
  Note n;
  MOR_ASSIGN(n.id, row.text(0));
  MOR_ASSIGN(n.exploration_id, row.text(1));
  MOR_ASSIGN(n.parent_id, row.optional_text(2));
  MOR_ASSIGN(n.title, row.text(3));
  MOR_ASSIGN(n.body, row.text(4));
  MOR_ASSIGN(n.position, row.integer(5));
  MOR_ASSIGN(n.created_at, row.integer(6));
  MOR_ASSIGN(n.updated_at, row.integer(7));
  MOR_ASSIGN(n.rev, row.integer(8));
  // Reads two columns, origin_kind at 9 and origin_identity at 10, so these must stay side by side
  // in kNoteColumns.
  MOR_ASSIGN(n.origin, actor_from_row(row, 9));
  return n;
}

Result<Note> load_note(sql::Connection& conn, std::string_view id) {
  static const std::string sql =
      "SELECT " + std::string(kNoteColumns) + " FROM exploration_notes WHERE id = ?1 AND deleted_at IS NULL";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(not_found_named("note", id));
  return note_from_row(stmt);
}

Result<std::vector<Note>> load_sibling_notes(sql::Connection& conn, std::string_view notebook_id,
                                             const std::optional<std::string>& parent_id) {
  // IS rather than = lets a NULL parent match the top-level notes, because parent_id = NULL is not
  // true for any row. The rid settles notes that tie on position and created_at, which keeps the
  // order the same between reads.
  static const std::string sql = "SELECT " + std::string(kNoteColumns) +
                                 " FROM exploration_notes WHERE exploration_id = ?1 AND parent_id IS ?2 AND "
                                 "deleted_at IS NULL ORDER BY position, created_at, rid";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, notebook_id).bind(2, parent_id);
  std::vector<Note> notes;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    // A row that cannot be mapped fails the whole list, so a caller does not mistake a partial
    // list for the full set of siblings.
    MOR_ASSIGN(Note n, note_from_row(stmt));
    notes.push_back(std::move(n));
  }
  return notes;
}

Status ensure_notebook_live(sql::Connection& conn, std::string_view notebook_id) {
  // No filter on deleted_at here: no row means the notebook is unknown, a row with a value means
  // it was deleted, and the two get different errors.
  MOR_ASSIGN(auto stmt, conn.cached("SELECT deleted_at FROM explorations WHERE id = ?1"));
  stmt.bind(1, notebook_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(not_found_named("notebook", notebook_id));
  MOR_ASSIGN(auto deleted_at, stmt.optional_integer(0));
  if (deleted_at) return fail(CoreError::invalid("this notebook was deleted: restore it from Recently deleted"));
  return {};
}

Result<int64_t> notebook_rev(sql::Connection& conn, std::string_view notebook_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT rev FROM explorations WHERE id = ?1"));
  stmt.bind(1, notebook_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(CoreError::db(SQLITE_DONE, "no notebook " + std::string(notebook_id)));
  return stmt.integer(0);
}

}  // namespace mor
