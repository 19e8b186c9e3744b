/*
 * Records the user's agreement that a context's material may go to one destination, and withdraws
 * it again. Allowing runs its context, switch and duplicate checks in the same write as the
 * insert, so the grant is made on the state that was checked. A new grant and its change log entry
 * are written together, while a request that matches a live grant gets that grant back.
 */
#include "core/services/ai/ai_destinations.h"

#include <algorithm>

#include "core/base/actor.h"
#include "core/base/ids.h"
#include "core/base/outside_text.h"
#include "core/records/context.h"
#include "core/vault/write_tx.h"

namespace mor {

namespace {

Status require_switch_on(sql::Connection& conn, std::string_view context_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT enabled FROM context_ai_policy WHERE context_id = ?1"));
  stmt.bind(1, context_id);
  MOR_ASSIGN(bool row, stmt.step());
  // A context with no policy row counts as off: only a stored flag can make this true.
  bool on = false;
  if (row) {
    MOR_ASSIGN(on, stmt.flag(0));
  }
  if (!on) return fail(CoreError::ai_unavailable("turn AI on for this context first"));
  return {};
}

CoreError unconfirmed_local_network(std::string_view endpoint) {
  const bool encrypted = endpoint.starts_with("https://");
  return CoreError::invalid(std::string(endpoint) + " is another device on your local network" +
                            (encrypted ? "" : ", and your notes would travel to it unencrypted") +
                            ": confirm it to allow it");
}

// A difference in any one of the four needs its own agreement: the same connection and endpoint
// with another reach is a new grant.
bool same_destination(const AiGrant& grant, const GrantTarget& target) {
  return grant.connection_id == target.connection_id && grant.provider == target.provider &&
         grant.endpoint == target.endpoint && grant.reach == target.reach;
}

Result<AiGrant> insert_grant(WriteTx& tx, std::string_view context_id, const GrantTarget& target) {
  const std::string id = new_uuid_v7();
  MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO context_ai_grants(id, context_id, connection_id, provider, endpoint, "
                                       "endpoint_reach, reach, network_confirmed, created_at, updated_at, origin_kind, "
                                       "origin_identity) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9, ?10, ?11)"));
  stmt.bind(1, id).bind(2, context_id).bind(3, target.connection_id).bind(4, target.provider).bind(5, target.endpoint);
  stmt.bind(6, reach_word(target.endpoint_reach)).bind(7, reach_word(target.reach));
  // Confirmation is derived from the reach, not passed in. That holds because allow_destination
  // has already refused an unconfirmed local endpoint; any other caller must do the same before
  // coming here.
  stmt.bind(8, target.endpoint_reach == Reach::LocalNetwork ? 1 : 0).bind(9, tx.now);
  stmt.bind(10, actor_kind_word(tx.actor.kind)).bind(11, tx.actor.identity);
  MOR_TRY(stmt.run());
  MOR_TRY(record_change(tx, "ai_grant", id, "put", 1));
  // Read back through the list, so the answer has the same shape as a listed grant, and picked by
  // id because the new one need not be at a fixed place.
  MOR_ASSIGN(std::vector<AiGrant> live, list_ai_grants(tx.conn, context_id));
  auto made = std::ranges::find(live, id, &AiGrant::id);
  if (made == live.end()) return fail(not_found_named("AI destination", id));
  return std::move(*made);
}

}  // namespace

Result<AiGrant> allow_destination(const Vault& vault, std::string_view context_id, const GrantTarget& target,
                                  bool confirm_local_network) {
  MOR_TRY(require_user(vault.actor, "allow where a context's notes are sent"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<AiGrant> {
    MOR_TRY(require_unarchived_context(tx.conn, context_id));
    MOR_TRY(require_switch_on(tx.conn, context_id));
    // Asked after the context and switch checks, so nobody is asked to confirm a network for a
    // context that would be refused anyway.
    if (target.endpoint_reach == Reach::LocalNetwork && !confirm_local_network)
      return fail(unconfirmed_local_network(target.endpoint));
    MOR_ASSIGN(std::vector<AiGrant> live, list_ai_grants(tx.conn, context_id));
    auto same = std::ranges::find_if(live, [&](const AiGrant& g) { return same_destination(g, target); });
    if (same != live.end()) return std::move(*same);
    return insert_grant(tx, context_id, target);
  });
}

Status withdraw_destination(const Vault& vault, std::string_view grant_id) {
  return write_tx(vault, [&](WriteTx& tx) -> Status {
    // Tells three outcomes apart: no row for an unknown id, 1 for a live grant, 0 for one already
    // withdrawn.
    MOR_ASSIGN(auto stmt, tx.conn.cached("SELECT revoked_at IS NULL FROM context_ai_grants WHERE id = ?1"));
    stmt.bind(1, grant_id);
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return fail(not_found_named("AI destination", grant_id));
    MOR_ASSIGN(bool live, stmt.flag(0));
    // The statement still stands on its row; resetting it ends that read before revoke_ai_grant
    // changes the same row.
    stmt.reset();
    if (live) MOR_TRY(revoke_ai_grant(tx, grant_id));
    return {};
  });
}

}  // namespace mor
