// Restoring a notebook or a note. A notebook's deletion leaves its notes as
// they were, so it comes back alone. A note comes back alone too, under its
// old parent when that is live (at its old position, clamped) or else last at
// the top level, and its new level is renumbered 0, 1, 2 ...
#include <algorithm>

#include "core/base/outside_text.h"
#include "core/records/note.h"
#include "core/services/notebooks/place_note.h"
#include "core/services/trash/trash_restore_kinds.h"

namespace mor::trash_detail {

Status restore_notebook(WriteTx& tx, std::string_view id) {
  int64_t rev = 0;
  {
    MOR_ASSIGN(auto stmt, tx.conn.cached("SELECT rev FROM explorations WHERE id = ?1 AND deleted_at IS NOT NULL"));
    stmt.bind(1, id);
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return fail(not_found_named("deleted notebook", id));
    MOR_ASSIGN(rev, stmt.integer(0));
  }
  MOR_ASSIGN(auto update, tx.conn.cached(
                              "UPDATE explorations SET deleted_at = NULL, updated_at = ?2, rev = rev + 1 WHERE id = ?1"));
  update.bind(1, id).bind(2, tx.now);
  MOR_TRY(update.run());
  return record_change(tx, "exploration", id, "put", rev + 1);
}

namespace {

Result<Note> load_deleted_note(sql::Connection& conn, std::string_view id) {
  static const std::string sql =
      "SELECT " + std::string(kNoteColumns) + " FROM exploration_notes WHERE id = ?1 AND deleted_at IS NOT NULL";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(not_found_named("deleted note", id));
  return note_from_row(stmt);
}

// The old parent when it is still live; a gone parent means the top level.
Result<std::optional<std::string>> live_parent(sql::Connection& conn, const std::optional<std::string>& parent_id) {
  if (!parent_id) return std::optional<std::string>{};
  auto parent = load_note(conn, *parent_id);
  if (parent) return parent_id;
  if (parent.error().kind() == ErrorKind::NotFound) return std::optional<std::string>{};
  return fail(std::move(parent).error());
}

}  // namespace

Status restore_note(WriteTx& tx, std::string_view id) {
  MOR_ASSIGN(Note note, load_deleted_note(tx.conn, id));
  MOR_TRY(ensure_notebook_live(tx.conn, note.exploration_id));
  MOR_ASSIGN(auto parent, live_parent(tx.conn, note.parent_id));
  MOR_ASSIGN(auto siblings, load_sibling_notes(tx.conn, note.exploration_id, parent));
  auto count = static_cast<int64_t>(siblings.size());
  int64_t position = parent == note.parent_id ? std::clamp<int64_t>(note.position, 0, count) : count;

  MOR_ASSIGN(auto update, tx.conn.cached("UPDATE exploration_notes SET deleted_at = NULL, parent_id = ?2, "
                                         "position = ?3, updated_at = ?4, rev = rev + 1 WHERE id = ?1"));
  update.bind(1, note.id).bind(2, parent).bind(3, position).bind(4, tx.now);
  MOR_TRY(update.run());
  MOR_TRY(record_change(tx, "exploration_note", note.id, "put", note.rev + 1));

  MOR_ASSIGN(Note restored, load_note(tx.conn, note.id));
  siblings.insert(siblings.begin() + position, std::move(restored));
  MOR_TRY(place_note(tx, parent, siblings));

  // The notebook's row stays as it is; its event tells the pages its notes changed.
  MOR_ASSIGN(int64_t notebook, notebook_rev(tx.conn, note.exploration_id));
  return record_change(tx, "exploration", note.exploration_id, "put", notebook);
}

}  // namespace mor::trash_detail
