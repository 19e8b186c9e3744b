#include "core/services/thoughts/entries_read.h"

namespace mor {

Result<std::vector<Entry>> list_context_entries(sql::Connection& conn, std::string_view context_id) {
  static const std::string sql = "SELECT " + std::string(kEntryColumns) +
                                 " FROM entries WHERE context_id = ?1 AND deleted_at IS NULL ORDER BY created_at, rid";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, context_id);
  std::vector<Entry> out;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return out;
    MOR_ASSIGN(Entry e, entry_from_row(stmt));
    out.push_back(std::move(e));
  }
}

Result<std::vector<Entry>> list_context_entries(const Vault& vault, std::string_view context_id) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) { return list_context_entries(conn, context_id); });
}

}  // namespace mor
