#include "core/services/ai/ai_client.h"

#include "core/base/outside_text.h"

namespace mor {

namespace {

Result<std::vector<ClientContext>> client_contexts(sql::Connection& conn, std::string_view client_id) {
  // lower() folds ASCII letters only; that is the order the settings page shows.
  MOR_ASSIGN(auto stmt, conn.cached(
                            "SELECT c.id, c.title, COALESCE(p.enabled, 0), EXISTS(SELECT 1 FROM "
                            "ai_client_context_exclusions x WHERE x.client_id = ?1 AND x.context_id = c.id AND "
                            "x.revoked_at IS NULL) FROM contexts c LEFT JOIN context_ai_policy p ON p.context_id = c.id "
                            "WHERE c.deleted_at IS NULL AND c.archived_at IS NULL ORDER BY lower(c.title), c.id"));
  stmt.bind(1, client_id);
  std::vector<ClientContext> out;
  while (true) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    ClientContext c;
    MOR_ASSIGN(c.context_id, stmt.text(0));
    MOR_ASSIGN(c.context_title, stmt.text(1));
    MOR_ASSIGN(c.ai_enabled, stmt.flag(2));
    MOR_ASSIGN(c.excluded, stmt.flag(3));
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

Result<AiClient> load_ai_client(sql::Connection& conn, std::string_view id) {
  AiClient client{std::string(id)};
  {
    MOR_ASSIGN(auto stmt, conn.cached("SELECT name, created_at, revoked_at, may_propose FROM ai_clients WHERE id = ?1"));
    stmt.bind(1, id);
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return fail(not_found_named("client", id));
    MOR_ASSIGN(client.name, stmt.text(0));
    MOR_ASSIGN(client.created_at, stmt.integer(1));
    MOR_ASSIGN(client.revoked_at, stmt.optional_integer(2));
    MOR_ASSIGN(client.may_propose, stmt.flag(3));
  }
  if (client.revoked_at) {
    client.may_propose = false;
    return client;
  }
  MOR_ASSIGN(client.contexts, client_contexts(conn, id));
  return client;
}

}  // namespace mor
