// What a search reads of every note besides the vectors, the live revisions
// and the index's counts, held beside the chunk matrix between searches. It
// stays good while the vault's last recorded change is the same (every write
// to a note or notebook records one) and no index write or rebuild was told
// to the slot since the caller's read began.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/services/knowledge/index_counts.h"
#include "core/sql/connection.h"
#include "core/vault/vault.h"

namespace mor {

// The live revisions of every live note, and of every live notebook in Knowledge.
struct LiveRevisions {
  std::unordered_map<std::string, int64_t> notes;
  std::unordered_map<std::string, int64_t> notebooks;
};

struct HeldNotes {
  int64_t last_change = 0;
  uint64_t index_writes = 0;
  std::string model_id;
  LiveRevisions live;
  KnowledgeIndexCounts counts;
};

Result<LiveRevisions> read_live_revisions(sql::Connection& conn);
// The seq of the vault's last recorded change, 0 before any.
Result<int64_t> last_recorded_change(sql::Connection& conn);

// The index writes and rebuilds told to the slot so far: read before a read
// transaction begins, it dates what that read may take from the slot.
uint64_t told_index_writes(EmbedderSlot& slot);
// After the index's own commit or a rebuild, before anything else can fail.
void tell_index_writes(EmbedderSlot& slot);

// The revisions and counts of the model for the read the caller holds, from
// the slot when what it holds is still good, else read and kept.
// `writes_before` is told_index_writes from before the caller's read began.
Result<std::shared_ptr<const HeldNotes>> held_notes(EmbedderSlot& slot, sql::Connection& conn,
                                                    std::string_view model_id, uint64_t writes_before);

}  // namespace mor
