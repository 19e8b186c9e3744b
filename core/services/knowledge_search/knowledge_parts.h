// The two halves of Knowledge search, each adding its ranked appearances to
// the fusion table: by words over the full-text indexes of notes and notebook
// titles, and by meaning over the stored chunk vectors.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/services/knowledge_search/knowledge_fusion.h"
#include "core/sql/connection.h"
#include "core/vault/embedder_slot.h"

namespace mor {

// The visible live notes of Knowledge that the index counts as sections.
Result<int64_t> count_visible_notes(sql::Connection& conn, const NoteVisible& note_visible);

// `terms` as knowledge_terms gives them; does nothing without terms.
Status fuse_keyword_part(sql::Connection& conn, const std::vector<std::string>& terms,
                         const NoteVisible& note_visible, FusionTable& table);

// With `vectors`, the rows come from the chunk matrix the slot holds (loaded
// first when it holds none of the model), else from the statement; both give the same.
// With `index_writes_before` too (told_index_writes from before the caller's
// read began), the live revisions come from what the slot holds (held_notes.h).
Status fuse_meaning_part(sql::Connection& conn, const QueryVector& query, const NoteVisible& note_visible,
                         FusionTable& table, EmbedderSlot* vectors = nullptr,
                         std::optional<uint64_t> index_writes_before = std::nullopt);

// The dot product, summed in 32-bit floats in index order, of the query and
// the little-endian floats the bytes hold, over the shorter of the two; bytes
// past the last whole float are never read.
float stored_vector_score(std::span<const float> query, std::span<const unsigned char> stored);
// The same over floats already read.
float vector_score(std::span<const float> query, std::span<const float> stored);

}  // namespace mor
