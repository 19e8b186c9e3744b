// One pass of the Knowledge index: the 16 newest notes whose first chunk has
// no current vector of the model are read under the reader's lock, their
// changed chunks embedded with no lock held, and their rows written in one
// write transaction of their own with the sweep of rows whose notes left
// Knowledge. The pass records no change and announces nothing.
#pragma once

#include <cstddef>
#include <string>

#include "core/base/error.h"
#include "core/services/knowledge/index_counts.h"
#include "core/vault/vault.h"
#include "embed/embedder.h"

namespace mor {

inline constexpr int64_t kNotesPerPass = 16;
inline constexpr std::string_view kChunkerVersion = "1";
inline constexpr std::string_view kIndexActorIdentity = "knowledge-index";
inline constexpr std::string_view kWrongVectorSize = "the search model returned vectors of the wrong size";

struct IndexPassResult {
  size_t notes = 0;             // notes the pass handled
  KnowledgeIndexCounts counts;  // read after its commit, for the model
};

Result<IndexPassResult> run_index_pass(const Vault& vault, const embed::Embedder& embedder);

}  // namespace mor
