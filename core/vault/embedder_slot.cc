/*
 * Reads and swaps the loaded model under the slot's mutex. Embedding runs outside it on a copied
 * shared pointer, so a slow model does not hold up a swap.
 */
#include "core/vault/embedder_slot.h"

#include "core/base/text.h"

namespace mor {

std::shared_ptr<const embed::Embedder> current_embedder(EmbedderSlot& slot) {
  std::lock_guard lock(slot.mutex);
  return slot.embedder;
}

void put_embedder(EmbedderSlot& slot, std::shared_ptr<const embed::Embedder> embedder) {
  std::lock_guard lock(slot.mutex);
  slot.embedder = std::move(embedder);
  // Another model's vectors: the chunk matrix is read afresh by the next search.
  slot.vectors.reset();
}

std::optional<QueryVector> embed_query(EmbedderSlot& slot, std::string_view text) {
  // One copy serves the whole call: id, vector and threshold belong to the same model even if it
  // is replaced meanwhile.
  auto embedder = current_embedder(slot);
  if (!embedder) return std::nullopt;
  auto vector = embedder->embed_query_text(trim_white_space(text));
  if (!vector || vector->size() != embedder->dimension()) return std::nullopt;
  return QueryVector{embedder->model_id(), std::move(*vector), embedder->match_threshold()};
}

}  // namespace mor
