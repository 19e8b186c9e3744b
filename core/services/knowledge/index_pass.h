// One pass of the Knowledge index: the 16 newest notes whose first chunk has
// no current vector of the model are read under the reader's lock, their
// changed chunks embedded with no lock held, several notes at once, and their
// rows written in the notes' order in one write transaction of their own with
// the sweep of rows whose notes left Knowledge. The pass records no change
// and announces nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/base/error.h"
#include "core/services/knowledge/index_counts.h"
#include "core/vault/vault.h"
#include "embed/embedder.h"

namespace mor {

inline constexpr int64_t kNotesPerPass = 16;
// The most notes embedded at once, a pass's and the next one's read ahead together.
inline constexpr unsigned kEmbedThreads = 8;
inline constexpr std::string_view kChunkerVersion = "1";
inline constexpr std::string_view kIndexActorIdentity = "knowledge-index";
inline constexpr std::string_view kWrongVectorSize = "the search model returned vectors of the wrong size";

struct IndexPassResult {
  size_t notes = 0;             // notes the pass handled
  KnowledgeIndexCounts counts;  // read after its commit, for the model
};

// What a pass that found nothing to do saw: the model, the vault's last
// recorded change and the index's own settings as stored. A later pass that
// sees the same knows nothing changed without reading a note: every write to
// a note or notebook records a change, and a rebuild clears the settings.
struct IndexIdleMark {
  std::string model_id;
  int64_t last_change = 0;
  std::string stored_settings;
  KnowledgeIndexCounts counts;
};

// With nothing to do the pass writes nothing; with `idle` it also reads no
// note while its mark holds, and leaves a new mark when it had nothing to do.
Result<IndexPassResult> run_index_pass(const Vault& vault, const embed::Embedder& embedder);
Result<IndexPassResult> run_index_pass(const Vault& vault, const embed::Embedder& embedder,
                                       std::optional<IndexIdleMark>& idle);

}  // namespace mor
