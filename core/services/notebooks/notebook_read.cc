/*
 * Reads a notebook in up to three queries, its own row, its linked thoughts and its live notes,
 * and joins them into one NotebookDetail. The row comes first, so an unknown id fails before the
 * other reads. The export walk uses the same loader with a cut long enough to keep whole texts. An
 * error in a single row fails the whole read, so callers don't get a partial detail.
 */
#include "core/services/notebooks/notebook_read.h"

#include "core/base/outside_text.h"

namespace mor {

namespace {

// Passed as substr's length; a length beyond the end of the text returns all of it.
constexpr int64_t kWholeText = 2147483647;

// Only the link's deletion filters here: a deleted thought or context still gives a row, with its
// flag set. The joins are inner, so a link whose thought or context row is gone gives none.
// thought_from_row reads these columns by position, so the two must change together.
constexpr std::string_view kThoughtsSql =
    "SELECT e.id, e.context_id, c.title, c.archived_at IS NOT NULL, c.deleted_at IS NOT NULL, e.kind, "
    "substr(e.body, 1, ?2), e.created_at, e.deleted_at IS NOT NULL, l.created_at "
    "FROM exploration_thought_links l JOIN entries e ON e.id = l.thought_id JOIN contexts c ON c.id = e.context_id "
    "WHERE l.exploration_id = ?1 AND l.deleted_at IS NULL ORDER BY e.created_at, e.id";

Result<LinkedThought> thought_from_row(const sql::Statement& row) {
  LinkedThought t;
  MOR_ASSIGN(t.id, row.text(0));
  MOR_ASSIGN(t.context_id, row.text(1));
  MOR_ASSIGN(t.context_title, row.text(2));
  MOR_ASSIGN(t.context_archived, row.flag(3));
  MOR_ASSIGN(t.context_deleted, row.flag(4));
  MOR_ASSIGN(std::string kind, row.text(5));
  auto k = entry_kind_from_word(kind);
  if (!k) return fail(sql::conversion_error(5, "unknown EntryKind: " + kind));
  t.kind = *k;
  MOR_ASSIGN(t.body, row.text(6));
  MOR_ASSIGN(t.created_at, row.integer(7));
  MOR_ASSIGN(t.deleted, row.flag(8));
  MOR_ASSIGN(t.linked_at, row.integer(9));
  return t;
}

}  // namespace

// The list is flat: position orders the notes across all parents, so a caller that wants the tree
// has to group them itself.
Result<std::vector<Note>> list_notebook_notes(sql::Connection& conn, std::string_view notebook_id) {
  static const std::string sql = "SELECT " + std::string(kNoteColumns) +
                                 " FROM exploration_notes WHERE exploration_id = ?1 AND deleted_at IS NULL "
                                 "ORDER BY position, created_at, rid";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, notebook_id);
  std::vector<Note> notes;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return notes;
    MOR_ASSIGN(Note n, note_from_row(stmt));
    notes.push_back(std::move(n));
  }
}

// Opens no transaction of its own, so with other writers about, the queries describe the same
// moment only when the caller holds one.
Result<NotebookDetail> load_notebook_detail(sql::Connection& conn, std::string_view id, int64_t cut) {
  NotebookDetail d;
  d.id = std::string(id);
  {
    MOR_ASSIGN(auto stmt, conn.cached("SELECT title, rev, created_at, deleted_at FROM explorations WHERE id = ?1"));
    stmt.bind(1, id);
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return fail(not_found_named("notebook", d.id));
    MOR_ASSIGN(d.title, stmt.text(0));
    MOR_ASSIGN(d.rev, stmt.integer(1));
    MOR_ASSIGN(d.created_at, stmt.integer(2));
    MOR_ASSIGN(auto deleted_at, stmt.optional_integer(3));
    d.deleted = deleted_at.has_value();
  }
  {
    MOR_ASSIGN(auto stmt, conn.cached(kThoughtsSql));
    stmt.bind(1, id).bind(2, cut);
    for (;;) {
      MOR_ASSIGN(bool row, stmt.step());
      if (!row) break;
      MOR_ASSIGN(LinkedThought t, thought_from_row(stmt));
      d.thoughts.push_back(std::move(t));
    }
  }
  MOR_ASSIGN(d.notes, list_notebook_notes(conn, id));
  return d;
}

// The position moves on before the load, so a call after a failure would read the following id;
// stopping at an error is up to the caller.
Result<std::optional<NotebookDetail>> next_export_notebook(NotebookIds& ids, sql::Connection& conn) {
  const std::string* id = ids.next();
  if (!id) return std::optional<NotebookDetail>{};
  MOR_ASSIGN(NotebookDetail d, load_notebook_detail(conn, *id, kWholeText));
  return std::optional<NotebookDetail>(std::move(d));
}

}  // namespace mor
