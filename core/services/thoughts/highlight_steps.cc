/*
 * Holds the small writes on a highlight's row and, apart from them, the change record for its
 * thought, which a caller has to ask for itself.
 */
#include "core/services/thoughts/highlight_steps.h"

#include "core/services/thoughts/utf16_units.h"

namespace mor {

Status delete_highlight(WriteTx& tx, std::string_view id) {
  MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE highlights SET deleted_at = ?2, updated_at = ?2, rev = rev + 1 "
                                       "WHERE id = ?1 AND deleted_at IS NULL"));
  stmt.bind(1, id).bind(2, tx.now);
  return stmt.run();
}

// The quoted text is cut with the same offsets that are stored, so the columns agree as long as
// `units` is the thought's current text.
Status set_highlight_span(WriteTx& tx, std::string_view id, std::u16string_view units, int64_t start, int64_t end) {
  MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE highlights SET start_offset = ?2, end_offset = ?3, quoted_text = ?4, "
                                       "updated_at = ?5, rev = rev + 1 WHERE id = ?1"));
  stmt.bind(1, id).bind(2, start).bind(3, end).bind(4, text_of_units(units, start, end)).bind(5, tx.now);
  return stmt.run();
}

Status record_entry_touched(WriteTx& tx, std::string_view entry_id) {
  // Declared outside the block so that the read statement goes out of scope before record_change
  // runs.
  int64_t rev = 0;
  {
    MOR_ASSIGN(auto stmt, tx.conn.cached("SELECT rev FROM entries WHERE id = ?1"));
    stmt.bind(1, entry_id);
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return {};
    MOR_ASSIGN(rev, stmt.integer(0));
  }
  return record_change(tx, "entry", entry_id, "put", rev);
}

}  // namespace mor
