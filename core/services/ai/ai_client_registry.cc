// Listing, removing and choosing what a registered client may read. None of
// these writes records a change: each page command answers the client's new
// state, and the settings page keeps itself current from that.
#include "core/base/ids.h"
#include "core/records/context.h"
#include "core/services/vault_operations.h"
#include "core/vault/read_tx.h"
#include "core/vault/write_tx.h"

namespace mor {

namespace {

// Excluding or including: only the user, for a live client and a context
// that is not deleted (an archived one counts), then `write`, then the client
// as the write left it.
template <class Write>
Result<AiClient> change_reading(const Vault& vault, std::string_view client_id, std::string_view context_id,
                                Write&& write) {
  MOR_TRY(require_user(vault.actor, "choose what a client may read"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<AiClient> {
    MOR_ASSIGN(AiClient client, load_ai_client(tx.conn, client_id));
    if (client.revoked_at) return fail(CoreError::invalid("this client was removed"));
    MOR_TRY(load_context(tx.conn, context_id));
    MOR_TRY(write(tx));
    return load_ai_client(tx.conn, client_id);
  });
}

}  // namespace

Result<std::vector<AiClient>> list_ai_clients(const Vault& vault) {
  return with_read_tx(*vault.shared, [](sql::Connection& conn) { return load_ai_clients(conn); });
}

Result<AiClient> remove_ai_client(const Vault& vault, std::string_view client_id) {
  MOR_TRY(require_user(vault.actor, "remove a client"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<AiClient> {
    MOR_ASSIGN(AiClient client, load_ai_client(tx.conn, client_id));
    // A second removal keeps the first one's time.
    if (client.revoked_at) return client;
    MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE ai_clients SET revoked_at = ?2 WHERE id = ?1"));
    stmt.bind(1, client_id).bind(2, tx.now);
    MOR_TRY(stmt.run());
    return load_ai_client(tx.conn, client_id);
  });
}

Result<AiClient> exclude_client_context(const Vault& vault, std::string_view client_id, std::string_view context_id) {
  return change_reading(vault, client_id, context_id, [&](WriteTx& tx) -> Status {
    // The partial unique index allows one live exclusion: a second is no new row.
    MOR_ASSIGN(auto stmt,
               tx.conn.cached("INSERT INTO ai_client_context_exclusions(id, client_id, context_id, created_at, "
                              "origin_kind, origin_identity) SELECT ?1, ?2, ?3, ?4, ?5, ?6 WHERE NOT EXISTS (SELECT 1 "
                              "FROM ai_client_context_exclusions WHERE client_id = ?2 AND context_id = ?3 AND "
                              "revoked_at IS NULL)"));
    stmt.bind(1, new_uuid_v7()).bind(2, client_id).bind(3, context_id);
    stmt.bind(4, tx.now).bind(5, actor_kind_word(tx.actor.kind)).bind(6, tx.actor.identity);
    return stmt.run();
  });
}

Result<AiClient> include_client_context(const Vault& vault, std::string_view client_id, std::string_view context_id) {
  return change_reading(vault, client_id, context_id, [&](WriteTx& tx) -> Status {
    MOR_ASSIGN(auto stmt,
               tx.conn.cached("UPDATE ai_client_context_exclusions SET revoked_at = ?3, revoked_kind = ?4, "
                              "revoked_identity = ?5 WHERE client_id = ?1 AND context_id = ?2 AND revoked_at IS NULL"));
    stmt.bind(1, client_id).bind(2, context_id);
    stmt.bind(3, tx.now).bind(4, actor_kind_word(tx.actor.kind)).bind(5, tx.actor.identity);
    return stmt.run();
  });
}

}  // namespace mor
