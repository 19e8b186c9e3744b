/*
 * Runs one cached SELECT and maps its rows one at a time into a vector. A context with no live
 * references, or an unknown one, gives an empty list, not an error.
 */
#include "core/services/refs/refs_read.h"

namespace mor {

Result<std::vector<Ref>> list_context_refs(sql::Connection& conn, std::string_view context_id) {
  static const std::string sql = "SELECT " + std::string(kRefColumns) +
                                 " FROM refs WHERE context_id = ?1 AND deleted_at IS NULL ORDER BY created_at, rid";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, context_id);
  std::vector<Ref> out;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return out;
    MOR_ASSIGN(Ref r, ref_from_row(stmt));
    out.push_back(std::move(r));
  }
}

}  // namespace mor
