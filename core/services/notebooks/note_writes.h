// The note writes that run inside a caller's transaction: notebook creation,
// note editing and the approval of drafts share them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records/note.h"
#include "core/vault/write_tx.h"

namespace mor {

// Inserts an empty-bodied note as the transaction's actor, records its change
// and its first revision, and gives it as stored.
Result<Note> insert_note(WriteTx& tx, std::string_view notebook_id, const std::optional<std::string>& parent_id,
                         std::string_view title, int64_t position);

// Keeps the note's title and body as a revision unless the latest revision
// already holds them, or `coalesce` is set and the latest was written by the
// same actor less than two minutes ago. Records no change.
Status record_note_revision(WriteTx& tx, const Note& note, bool coalesce);

}  // namespace mor
