/*
 * Reads thoughts for lists: those of one context in the order they were made, or those across
 * contexts with the newest first and each context's title and finished mark. The lists across
 * contexts share one select, one filter and one row reader, so their column order and the aliases
 * e and c must stay in step. The vault versions run their query through with_reader.
 */
#include "core/services/thoughts/entries_read.h"

namespace mor {

namespace {

// Stops right after "entries e" so that a caller can put INDEXED BY before its join. The columns
// already name c, so each caller has to join contexts under that alias.
const std::string& listed_select() {
  static const std::string sql = "SELECT " + std::string(kQualifiedEntryColumns) + ", c.title, c.finished FROM entries e";
  return sql;
}

constexpr std::string_view kListedWhere =
    "\nWHERE e.deleted_at IS NULL AND c.deleted_at IS NULL AND c.archived_at IS NULL";

// Columns 17 and 18 are the title and finished mark that listed_select puts after the entry's own
// columns 0 to 16; a column added to the entry list moves both.
Result<std::vector<EntryListItem>> read_list_items(sql::Statement& stmt) {
  std::vector<EntryListItem> out;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return out;
    EntryListItem item;
    MOR_ASSIGN(item.entry, entry_from_row(stmt));
    MOR_ASSIGN(item.context_title, stmt.text(17));
    MOR_ASSIGN(item.context_finished, finished_from_row(stmt, 18));
    out.push_back(std::move(item));
  }
}

}  // namespace

// Thoughts made at the same time are ordered by rid. The context itself is not looked up, so an
// unknown id gives an empty list and no error.
Result<std::vector<Entry>> list_context_entries(sql::Connection& conn, std::string_view context_id) {
  static const std::string sql = "SELECT " + std::string(kEntryColumns) +
                                 " FROM entries WHERE context_id = ?1 AND deleted_at IS NULL ORDER BY created_at, rid";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, context_id);
  return entries_from_rows(stmt);
}

Result<std::vector<Entry>> list_context_entries(const Vault& vault, std::string_view context_id) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) { return list_context_entries(conn, context_id); });
}

Result<std::vector<EntryListItem>> list_entries_by_kind(const Vault& vault, std::optional<EntryKind> kind,
                                                        std::optional<EntryState> state, int64_t limit) {
  // The words spliced in come only from the two word lists.
  std::string sql = listed_select() + " JOIN contexts c ON c.id = e.context_id" + std::string(kListedWhere);
  if (kind) sql += " AND e.kind = '" + std::string(entry_kind_word(*kind)) + "'";
  if (state) {
    sql += " AND e.state = '" + std::string(entry_state_word(*state)) + "'";
    // A moved thought is left out only when open ones are asked for; with another state, or none,
    // it is still listed. Question and Open together add the kind, the state and this test.
    if (*state == EntryState::Open) sql += " AND e.moved_to IS NULL";
  }
  sql += " ORDER BY e.created_at DESC, e.rid DESC LIMIT ?1";
  return with_reader(*vault.shared, [&](sql::Connection& conn) -> Result<std::vector<EntryListItem>> {
    MOR_ASSIGN(auto stmt, conn.cached(sql));
    // SQLite takes a negative LIMIT as no limit at all, and zero gives an empty list.
    stmt.bind(1, limit);
    return read_list_items(stmt);
  });
}

Result<std::vector<EntryListItem>> list_marked_entries(const Vault& vault, int64_t limit) {
  // SQLite refuses to prepare the statement if the index named by INDEXED BY is missing or cannot
  // serve the query, so a change to the index or to these conditions can make the whole call fail.
  // Ties in time go by id here, not by rid.
  static const std::string sql =
      listed_select() + " INDEXED BY entries_marked JOIN contexts c ON c.id = e.context_id" +
      std::string(kListedWhere) + " AND e.kind IN ('question','decision','action','insight','fact')" +
      "\nORDER BY e.created_at DESC, e.id DESC LIMIT ?1";
  return with_reader(*vault.shared, [&](sql::Connection& conn) -> Result<std::vector<EntryListItem>> {
    MOR_ASSIGN(auto stmt, conn.cached(sql));
    stmt.bind(1, limit);
    return read_list_items(stmt);
  });
}

}  // namespace mor
