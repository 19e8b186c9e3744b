/*
 * Reads and withdraws a context's permissions for sending material to AI destinations. Grant rows
 * pass through one mapper whose column numbers follow the SELECT in list_ai_grants, and
 * load_ai_policy joins that list to the context's switch row. A withdrawal marks the row inside
 * the caller's write transaction and records the change, so the row stays stored but drops out of
 * the live list.
 */
#include "core/services/ai/ai_policy.h"

#include "core/base/outside_text.h"
#include "core/records/row_readers.h"

namespace mor {

namespace {

// A stored word that reach_from_word does not know becomes a conversion error naming the column,
// so it cannot pass as the field's default, Remote.
Result<Reach> reach_column(const sql::Statement& row, int col) {
  MOR_ASSIGN(std::string word, row.text(col));
  auto reach = reach_from_word(word);
  if (!reach) return fail(sql::conversion_error(col, "unknown Reach: " + word));
  return *reach;
}

// Tied to the column order of the SELECT in list_ai_grants. An actor takes two columns, kind and
// identity, so origin covers 9 and 10 and revoked_at comes at 11.
Result<AiGrant> grant_from_row(const sql::Statement& row) {
  AiGrant g;
  MOR_ASSIGN(g.id, row.text(0));
  MOR_ASSIGN(g.context_id, row.text(1));
  MOR_ASSIGN(g.connection_id, row.text(2));
  MOR_ASSIGN(g.provider, row.text(3));
  MOR_ASSIGN(g.endpoint, row.text(4));
  MOR_ASSIGN(g.endpoint_reach, reach_column(row, 5));
  MOR_ASSIGN(g.reach, reach_column(row, 6));
  MOR_ASSIGN(g.network_confirmed, row.flag(7));
  MOR_ASSIGN(g.created_at, row.integer(8));
  MOR_ASSIGN(g.origin, actor_from_row(row, 9));
  MOR_ASSIGN(g.revoked_at, row.optional_integer(11));
  // The revoking actor is read only for a withdrawn row, so revoked_by stays empty whenever
  // revoked_at is.
  if (g.revoked_at) {
    MOR_ASSIGN(Actor by, actor_from_row(row, 12));
    g.revoked_by = std::move(by);
  }
  return g;
}

}  // namespace

Status require_context(sql::Connection& conn, std::string_view context_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT 1 FROM contexts WHERE id = ?1"));
  stmt.bind(1, context_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(not_found_named("context", context_id));
  return {};
}

Result<AiSetting> load_ai_policy(sql::Connection& conn, std::string_view context_id) {
  AiSetting setting{std::string(context_id)};
  {
    MOR_ASSIGN(auto stmt, conn.cached("SELECT enabled, updated_at FROM context_ai_policy WHERE context_id = ?1"));
    stmt.bind(1, context_id);
    MOR_ASSIGN(bool row, stmt.step());
    // Without a row the defaults stand: enabled false, no updated_at. The context itself is not
    // looked up, so an unknown id also reads as off.
    if (row) {
      MOR_ASSIGN(setting.enabled, stmt.flag(0));
      MOR_ASSIGN(int64_t updated_at, stmt.integer(1));
      setting.updated_at = updated_at;
    }
  }
  MOR_ASSIGN(setting.destinations, list_ai_grants(conn, context_id));
  return setting;
}

Result<std::vector<AiGrant>> list_ai_grants(sql::Connection& conn, std::string_view context_id) {
  MOR_ASSIGN(auto stmt, conn.cached(
                            "SELECT id, context_id, connection_id, provider, endpoint, endpoint_reach, reach, "
                            "network_confirmed, created_at, origin_kind, origin_identity, revoked_at, revoked_kind, "
                            "revoked_identity FROM context_ai_grants WHERE context_id = ?1 AND revoked_at IS NULL "
                            "ORDER BY created_at, rowid"));
  stmt.bind(1, context_id);
  std::vector<AiGrant> out;
  while (true) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(AiGrant grant, grant_from_row(stmt));
    out.push_back(std::move(grant));
  }
  return out;
}

Status revoke_ai_grant(WriteTx& tx, std::string_view grant_id) {
  // The UPDATE and the change record must carry the same new rev, so the old one is read first: a
  // stored 1 is written and logged as 2.
  int64_t rev = 0;
  {
    MOR_ASSIGN(auto read, tx.conn.cached("SELECT rev FROM context_ai_grants WHERE id = ?1"));
    read.bind(1, grant_id);
    MOR_ASSIGN(bool row, read.step());
    if (!row) return fail(not_found_named("AI destination", grant_id));
    MOR_ASSIGN(rev, read.integer(0));
  }
  MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE context_ai_grants SET revoked_at = ?2, revoked_kind = ?3, "
                                       "revoked_identity = ?4, updated_at = ?2, rev = ?5 WHERE id = ?1"));
  stmt.bind(1, grant_id).bind(2, tx.now).bind(3, actor_kind_word(tx.actor.kind)).bind(4, tx.actor.identity);
  stmt.bind(5, rev + 1);
  MOR_TRY(stmt.run());
  return record_change(tx, "ai_grant", grant_id, "delete", rev + 1);
}

}  // namespace mor
