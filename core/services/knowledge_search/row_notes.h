// Which note each row of the chunk matrix belongs to, as a place among the
// matrix's notes, and whether the row was made from the live revisions of its
// note and notebook: worked out once per matrix version and held notes, so a
// search looks up no note by its id.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/services/knowledge_search/chunk_matrix.h"
#include "core/services/knowledge_search/held_notes.h"

namespace mor {

struct RowNotes {
  uint64_t matrix_version = 0;
  std::shared_ptr<const HeldNotes> held;  // what `current` was decided by; none when read for one search
  std::vector<uint32_t> note_of_row;      // the rows of one note share a place
  std::vector<uint32_t> row_of_note;      // the first row of each place
  std::vector<char> current;              // per row
};

RowNotes read_row_notes(const ChunkMatrix& m, const LiveRevisions& live);

// The slot's RowNotes for this matrix and these held notes, worked out and kept when it has none of them.
std::shared_ptr<const RowNotes> held_row_notes(EmbedderSlot& slot, const ChunkMatrix& m,
                                               const std::shared_ptr<const HeldNotes>& held);

}  // namespace mor
