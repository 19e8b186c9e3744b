// Renumbering one level of a notebook's note tree inside the caller's write.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/note.h"
#include "core/vault/write_tx.h"

namespace mor {

// Puts notes[i] under `parent_id` (none: the top level) at position i. Only a
// note whose position or parent differs is written (rev + 1, updated_at = now)
// and recorded; the first failure ends the walk.
Status place_note(WriteTx& tx, const std::optional<std::string>& parent_id, const std::vector<Note>& notes);

}  // namespace mor
