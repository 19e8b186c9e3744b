/*
 * Switches AI on or off for one context in a single write transaction. The stored switch is
 * compared with the wanted value first; only a real change writes the policy row, a history row
 * and a change record, and then withdraws the context's live grants. Either way the caller gets
 * the policy as reloaded within the same transaction.
 */
#include "core/base/ids.h"
#include "core/services/vault_operations.h"
#include "core/vault/write_tx.h"

namespace mor {

namespace {

struct StoredSwitch {
  bool enabled = false;
  int64_t rev = 0;
};

// An empty optional means the context has no policy row, which is different from a row that says
// off: the first leads to an INSERT, the second to an UPDATE.
Result<std::optional<StoredSwitch>> read_switch(sql::Connection& conn, std::string_view context_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT enabled, rev FROM context_ai_policy WHERE context_id = ?1"));
  stmt.bind(1, context_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<StoredSwitch>{};
  StoredSwitch s;
  MOR_ASSIGN(s.enabled, stmt.flag(0));
  MOR_ASSIGN(s.rev, stmt.integer(1));
  return std::optional<StoredSwitch>(s);
}

// Writes the new value and gives the policy row's new rev.
Result<int64_t> write_switch(WriteTx& tx, std::string_view context_id, bool enabled,
                             const std::optional<StoredSwitch>& stored) {
  // The INSERT can hold a literal 1 for enabled because the caller gets here without a stored row
  // only when switching on. The row's first rev is reported as 1, and a later UPDATE of it gives
  // 2.
  if (!stored) {
    MOR_ASSIGN(auto insert, tx.conn.cached("INSERT INTO context_ai_policy(context_id, enabled, created_at, updated_at, "
                                           "origin_kind, origin_identity) VALUES (?1, 1, ?2, ?2, ?3, ?4)"));
    insert.bind(1, context_id).bind(2, tx.now).bind(3, actor_kind_word(tx.actor.kind)).bind(4, tx.actor.identity);
    MOR_TRY(insert.run());
    return 1;
  }
  MOR_ASSIGN(auto update,
             tx.conn.cached("UPDATE context_ai_policy SET enabled = ?2, updated_at = ?3, rev = ?4 WHERE context_id = ?1"));
  update.bind(1, context_id).bind(2, enabled ? 1 : 0).bind(3, tx.now).bind(4, stored->rev + 1);
  MOR_TRY(update.run());
  return stored->rev + 1;
}

Status append_history(WriteTx& tx, std::string_view context_id, bool enabled) {
  MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO context_ai_policy_history(id, context_id, enabled, device_id, "
                                       "actor_kind, actor_identity, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
  stmt.bind(1, new_uuid_v7()).bind(2, context_id).bind(3, enabled ? 1 : 0).bind(4, tx.device_id);
  stmt.bind(5, actor_kind_word(tx.actor.kind)).bind(6, tx.actor.identity).bind(7, tx.now);
  return stmt.run();
}

}  // namespace

Result<AiSetting> set_context_ai_enabled(const Vault& vault, std::string_view context_id, bool enabled) {
  // Only switching on needs a user as the actor. Switching off skips this check.
  if (enabled) MOR_TRY(require_user(vault.actor, "turn AI on for a context"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<AiSetting> {
    // Switching off must stay possible for a context that was archived or deleted.
    if (enabled)
      MOR_TRY(require_unarchived_context(tx.conn, context_id));
    else
      MOR_TRY(require_context(tx.conn, context_id));

    MOR_ASSIGN(std::optional<StoredSwitch> stored, read_switch(tx.conn, context_id));
    // A missing row counts as off, so switching off a context that was never switched on writes
    // nothing: no row, no history, no change record.
    const bool unchanged = stored ? stored->enabled == enabled : !enabled;
    if (!unchanged) {
      MOR_ASSIGN(int64_t rev, write_switch(tx, context_id, enabled, stored));
      MOR_TRY(append_history(tx, context_id, enabled));
      MOR_TRY(record_change(tx, "ai_policy", context_id, "put", rev));
      // Every change of the switch starts the destinations afresh.
      MOR_ASSIGN(std::vector<AiGrant> grants, list_ai_grants(tx.conn, context_id));
      // The grants are already collected in a vector, so the updates do not run against an open
      // SELECT. This happens on switching on as well as off.
      for (const AiGrant& grant : grants) MOR_TRY(revoke_ai_grant(tx, grant.id));
    }
    return load_ai_policy(tx.conn, context_id);
  });
}

}  // namespace mor
