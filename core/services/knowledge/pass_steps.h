// The steps of an index pass, apart so that passes can overlap: the reading of
// its notes under the reader's lock, one note's embedding with no lock held,
// and the writing of all its notes in one write transaction, then the counts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/base/error.h"
#include "core/services/knowledge/chunk_note_text.h"
#include "core/services/knowledge/index_pass.h"
#include "core/vault/vault.h"
#include "embed/embedder.h"

namespace mor {

struct NoteToIndex {
  std::string note_id;
  std::string notebook_id;
  int64_t note_rev = 0;
  int64_t notebook_rev = 0;
  std::vector<NoteChunk> chunks;
  std::map<int64_t, std::string> stored_hashes;            // ordinal → text_hash under this model
  std::vector<std::optional<std::vector<float>>> vectors;  // present: newly embedded
};

// What the pass reads before it embeds, in one read transaction.
struct PassReading {
  std::string model_id;
  int64_t last_change = 0;
  std::string stored_settings;  // the settings rows as stored, "" when there are none
  std::vector<NoteToIndex> notes;
  bool sweep_due = false;  // rows of a note that left Knowledge are still there
  bool still = false;      // the idle mark held: no note was read
};

// The newest pending notes, at most kNotesPerPass, passing over `held` (the
// notes of a pass read before and not yet written). With an idle mark that
// holds, no note is read.
Result<PassReading> read_pass(const Vault& vault, const std::string& model_id,
                              const std::optional<IndexIdleMark>& idle, const std::unordered_set<std::string>& held);

// Embeds the chunks of one note whose text changed, in one call.
Status embed_note(NoteToIndex& note, const embed::Embedder& embedder);

// Writes the embedded notes in their order, the sweep and the settings in one
// transaction (nothing when there is nothing to write), then reads the counts
// and leaves `idle` marked when the pass had nothing to do.
Result<IndexPassResult> write_pass(const Vault& vault, const embed::Embedder& embedder, const PassReading& reading,
                                   std::optional<IndexIdleMark>& idle);

}  // namespace mor
