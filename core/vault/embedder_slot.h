// Getting at the loaded search model, and embedding a search text with it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/vault/vault.h"

namespace mor {

struct QueryVector {
  std::string model_id;
  std::vector<float> vector;
  float threshold = 0;
};

// A new reference to the loaded model, or none; the slot is locked only to copy it.
std::shared_ptr<const embed::Embedder> current_embedder(EmbedderSlot& slot);
void put_embedder(EmbedderSlot& slot, std::shared_ptr<const embed::Embedder> embedder);

// The trimmed text as a query vector; none when no model is loaded, the model
// fails, or the vector has the wrong length. Takes no vault lock.
std::optional<QueryVector> embed_query(EmbedderSlot& slot, std::string_view text);

}  // namespace mor
