// Knowledge search: among the notebooks filed in Knowledge, the notes (and
// notebook titles) that match a search text by words and by meaning, fused by
// reciprocal rank. Runs on a connection the caller has locked; writes nothing.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/services/knowledge_search/knowledge_candidate.h"
#include "core/sql/connection.h"
#include "core/vault/embedder_slot.h"

namespace mor {

// Best first, at most `limit`. The first failing statement ends the search
// with its error; nothing is returned in part.
// With `vectors`, the meaning half scores the chunk matrix the slot holds (chunk_matrix.h),
// and with `index_writes_before` too takes the live revisions the slot holds (held_notes.h).
Result<std::vector<KnowledgeCandidate>> query_knowledge(sql::Connection& conn, std::string_view text,
                                                        const std::optional<QueryVector>& query, size_t limit,
                                                        const NoteVisible& note_visible,
                                                        EmbedderSlot* vectors = nullptr,
                                                        std::optional<uint64_t> index_writes_before = std::nullopt);

}  // namespace mor
