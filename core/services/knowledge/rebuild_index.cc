/*
 * Empties the chunk and settings rows in one transaction, which makes the notes pending again and
 * breaks an idle mark, then drops the matrix held for searches.
 */
#include "core/services/knowledge/rebuild_index.h"

#include "core/services/knowledge_search/chunk_matrix.h"
#include "core/vault/write_tx.h"

namespace mor {

Status rebuild_knowledge_index(const Vault& vault) {
  if (vault.actor.kind != ActorKind::User) return fail(CoreError::invalid(std::string(kOnlyUserRebuilds)));
  MOR_TRY(write_tx(vault, [](WriteTx& tx) -> Status {
    MOR_TRY(tx.conn.exec("DELETE FROM knowledge_chunks"));
    return tx.conn.exec("DELETE FROM knowledge_index_meta");
  }));
  // After the commit: dropped sooner, a search could load the old rows and keep them.
  if (vault.embedder_slot) drop_chunk_matrix(*vault.embedder_slot);
  return {};
}

}  // namespace mor
