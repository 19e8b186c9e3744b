// Making a checkpoint inside the caller's write: a picture of the context as
// it is now, with the thoughts created or edited since the previous one.
#pragma once

#include <string_view>

#include "core/records/checkpoint.h"
#include "core/vault/write_tx.h"

namespace mor {

// At most this many thoughts enter `entries_since_previous`, the oldest first.
inline constexpr size_t kEntriesSincePreviousLimit = 200;

// NotFound "context <id>" for a missing or deleted context; archived and
// finished ones are pictured like any other. A previous checkpoint whose
// snapshot cannot be read does not block the context: it is taken as no
// previous checkpoint, with a line on standard error. Also records the
// context's current fields as a revision (without coalescing) so that the
// pictured state stays in its history. The context row itself is not changed.
Result<Checkpoint> create_checkpoint(WriteTx& tx, std::string_view context_id, CheckpointKind kind,
                                     std::string_view note);

}  // namespace mor
