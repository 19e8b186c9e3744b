/*
 * Turns the rows of kSourceContextsSql into SourceContextRow values and counts changed thoughts
 * per context from the change log. Stepping is separate from collecting, so a caller with its own
 * bound statement can take rows one at a time.
 */
#include "core/services/notebooks/notebook_sources.h"

namespace mor {

// The caller prepares the statement and binds the notebook id first. Columns are read by position,
// in the order kSourceContextsSql selects them; a NULL synced_seq stays absent rather than
// becoming 0.
Result<std::optional<SourceContextRow>> next_source_context_row(sql::Statement& stmt) {
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<SourceContextRow>{};
  SourceContextRow r;
  MOR_ASSIGN(r.context_id, stmt.text(0));
  MOR_ASSIGN(r.title, stmt.text(1));
  MOR_ASSIGN(r.archived, stmt.flag(2));
  MOR_ASSIGN(r.deleted, stmt.flag(3));
  MOR_ASSIGN(r.synced_seq, stmt.optional_integer(4));
  return std::optional<SourceContextRow>(std::move(r));
}

Result<std::vector<SourceContextRow>> source_context_rows(sql::Connection& conn, std::string_view notebook_id) {
  MOR_ASSIGN(auto stmt, conn.cached(kSourceContextsSql));
  stmt.bind(1, notebook_id);
  std::vector<SourceContextRow> rows;
  for (;;) {
    MOR_ASSIGN(auto row, next_source_context_row(stmt));
    if (!row) return rows;
    rows.push_back(std::move(*row));
  }
}

// Deleted thoughts count too, as the query doesn't look at deleted_at. A context with no changes,
// or an unknown one, adds 0.
Result<int64_t> count_changed_thoughts_since(sql::Connection& conn, const std::vector<std::string>& context_ids,
                                             int64_t seq) {
  int64_t total = 0;
  for (const std::string& context_id : context_ids) {
    // Prepared on each use: callers ask for a handful of contexts at a time.
    MOR_ASSIGN(auto stmt, conn.prepare("SELECT COUNT(DISTINCT e.id) FROM entries e JOIN change_log l "
                                       "ON l.entity_type = 'entry' AND l.entity_id = e.id "
                                       "WHERE e.context_id = ?1 AND l.seq > ?2"));
    stmt.bind(1, context_id).bind(2, seq);
    MOR_ASSIGN(bool row, stmt.step());
    // COUNT gives one row even when nothing matches, so no row at all is a failure and not a zero.
    if (!row) return fail(CoreError::db(SQLITE_DONE, "no count of changed thoughts"));
    MOR_ASSIGN(int64_t n, stmt.integer(0));
    total += n;
  }
  return total;
}

}  // namespace mor
