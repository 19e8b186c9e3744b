/*
 * Registers a client and switches whether it may propose. Both calls refuse anyone but the user
 * before a write opens, and both end by reading the client back inside that write, so the answer
 * is what the row now holds.
 */
#include <fmt/format.h>

#include <algorithm>

#include "core/base/ids.h"
#include "core/base/text.h"
#include "core/services/vault_operations.h"
#include "core/vault/write_tx.h"

namespace mor {

namespace {

// Counted in decoded characters, not bytes: 80 two-byte letters take 160 bytes and still fit.
constexpr size_t kMaxClientNameChars = 80;

Result<std::string> check_client_name(std::string_view name) {
  std::string_view trimmed = trim_white_space(name);
  auto chars = utf8_decode(trimmed);
  // Tested after trimming, so four spaces fail just as an empty name does, while a tab at either
  // end is dropped and only an inner control character refuses the name.
  bool fits = !chars.empty() && chars.size() <= kMaxClientNameChars && std::ranges::none_of(chars, is_control);
  if (!fits)
    return fail(CoreError::invalid(
        fmt::format("a client's name is 1 to {} characters, on one line", kMaxClientNameChars)));
  return std::string(trimmed);
}

}  // namespace

Result<AiClient> register_ai_client(const Vault& vault, std::string_view name) {
  MOR_TRY(require_user(vault.actor, "register a client"));
  MOR_ASSIGN(std::string trimmed, check_client_name(name));
  return write_tx(vault, [&](WriteTx& tx) -> Result<AiClient> {
    const std::string id = new_uuid_v7();
    MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO ai_clients(id, name, created_at, origin_kind, origin_identity) "
                                         "VALUES (?1, ?2, ?3, ?4, ?5)"));
    stmt.bind(1, id).bind(2, trimmed).bind(3, tx.now).bind(4, actor_kind_word(tx.actor.kind)).bind(5, tx.actor.identity);
    MOR_TRY(stmt.run());
    return load_ai_client(tx.conn, id);
  });
}

Result<AiClient> set_client_may_propose(const Vault& vault, std::string_view client_id, bool may_propose) {
  MOR_TRY(require_user(vault.actor, "change what a client may do"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<AiClient> {
    // Loading first turns an unknown id into NotFound; the UPDATE alone would match no row and
    // still succeed.
    MOR_ASSIGN(AiClient client, load_ai_client(tx.conn, client_id));
    if (client.revoked_at) return fail(CoreError::invalid("this client was removed"));
    MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE ai_clients SET may_propose = ?2 WHERE id = ?1"));
    stmt.bind(1, client_id).bind(2, may_propose ? 1 : 0);
    MOR_TRY(stmt.run());
    return load_ai_client(tx.conn, client_id);
  });
}

}  // namespace mor
