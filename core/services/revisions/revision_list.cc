/*
 * Lists one thing's versions by binding its type word and id into a cached query, then mapping
 * rows until step reports no more. One row that fails to map fails the list.
 */
#include "core/services/revisions/revisions.h"

namespace mor {

Result<std::vector<Revision>> revision_list(VaultShared& shared, EntityType entity_type, std::string_view id) {
  return with_reader(shared, [&](sql::Connection& conn) -> Result<std::vector<Revision>> {
    // Built once, on the first call; the limit can sit in the text because it is a constant.
    static const std::string sql = "SELECT " + std::string(kRevisionColumns) +
                                   " FROM revisions WHERE entity_type = ?1 AND entity_id = ?2 "
                                   "ORDER BY created_at DESC, rowid DESC LIMIT " +
                                   std::to_string(kRevisionListLimit);
    MOR_ASSIGN(auto stmt, conn.cached(sql));
    stmt.bind(1, entity_type_word(entity_type)).bind(2, id);
    std::vector<Revision> out;
    for (;;) {
      MOR_ASSIGN(bool row, stmt.step());
      if (!row) break;
      MOR_ASSIGN(Revision r, revision_from_row(stmt));
      out.push_back(std::move(r));
    }
    return out;
  });
}

}  // namespace mor
