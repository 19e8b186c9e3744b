#include "core/services/knowledge/rebuild_index.h"

#include "core/vault/write_tx.h"

namespace mor {

Status rebuild_knowledge_index(const Vault& vault) {
  if (vault.actor.kind != ActorKind::User) return fail(CoreError::invalid(std::string(kOnlyUserRebuilds)));
  return write_tx(vault, [](WriteTx& tx) -> Status {
    MOR_TRY(tx.conn.exec("DELETE FROM knowledge_chunks"));
    return tx.conn.exec("DELETE FROM knowledge_index_meta");
  });
}

}  // namespace mor
