/*
 * Runs one UPDATE for a folder or context row and logs the change in the same write transaction.
 * Both public functions pass their table and entity names to update_columns, which splices the
 * caller's assignments into the SQL and binds the values. The folder variant hands back the new
 * rev, the context variant drops it.
 */
#include "core/services/folders/column_updates.h"

#include <fmt/format.h>

namespace mor {

namespace {

Result<int64_t> update_columns(WriteTx& tx, std::string_view table, std::string_view entity, std::string_view id,
                               std::string_view assignments, const std::vector<ColumnValue>& values) {
  const std::string sql =
      fmt::format("UPDATE {} SET {}, updated_at = ?2, rev = rev + 1 WHERE id = ?1 RETURNING rev", table, assignments);
  MOR_ASSIGN(auto stmt, tx.conn.cached(sql));
  stmt.bind(1, id).bind(2, tx.now);
  // ?1 and ?2 hold the id and the time, so the first extra value is ?3.
  int index = 3;
  for (const ColumnValue& value : values) {
    std::visit([&](const auto& v) { stmt.bind(index, v); }, value);
    ++index;
  }
  // RETURNING gives the stored rev, so the log needs no second read.
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(CoreError::db(SQLITE_NOTFOUND, fmt::format("no {} row {} to update", entity, id)));
  MOR_ASSIGN(int64_t rev, stmt.integer(0));
  MOR_TRY(stmt.run());  // finish the statement before the change-log insert
  MOR_TRY(record_change(tx, entity, id, "put", rev));
  return rev;
}

}  // namespace

Result<int64_t> update_folder_columns(WriteTx& tx, std::string_view id, std::string_view assignments,
                                      const std::vector<ColumnValue>& values) {
  return update_columns(tx, "folders", "folder", id, assignments, values);
}

Status update_context_columns(WriteTx& tx, std::string_view id, std::string_view assignments,
                              const std::vector<ColumnValue>& values) {
  MOR_TRY(update_columns(tx, "contexts", "context", id, assignments, values));
  return {};
}

}  // namespace mor
