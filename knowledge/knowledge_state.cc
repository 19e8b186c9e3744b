/*
 * Joins the embedder slot, the database counts and the indexer's stored word into one answer. The
 * slot is read first, because the counts are taken for that model's id and its presence decides
 * whether a stored Ready may stand.
 */
#include "knowledge/knowledge_state.h"

#include "core/vault/embedder_slot.h"

namespace mor {

Result<KnowledgeState> read_knowledge_state(KnowledgeIndexer& indexer) {
  KnowledgeState out;
  if (auto embedder = current_embedder(*indexer.vault.embedder_slot)) {
    out.model = embedder->model_id();
    out.ready = true;
  }
  MOR_ASSIGN(out.counts, with_reader(*indexer.vault.shared, [&](sql::Connection& conn) {
               return knowledge_index_counts(conn, out.model);
             }));
  out.model_state = read_model_state(indexer);
  if (out.model_state.state == ModelStateWord::Ready && !out.ready) out.model_state.state = ModelStateWord::Missing;
  if (out.model_state.state != ModelStateWord::Downloading) out.model_state.downloaded = 0;
  return out;
}

}  // namespace mor
