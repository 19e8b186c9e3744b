// The JSON forms of a checkpoint (with its snapshot as an object, not a
// string) and of a checkpoint in a list, as the commands send them.
#pragma once

#include <span>

#include "core/base/json.h"
#include "core/records/checkpoint.h"

namespace mor {

// Keys id, context_id, kind, note, snapshot, created_at, origin.
OrderedJson checkpoint_json(const Checkpoint& checkpoint);
// Keys id, context_id, kind, note, created_at.
OrderedJson checkpoint_summary_json(const CheckpointSummary& summary);
OrderedJson checkpoint_summaries_json(std::span<const CheckpointSummary> summaries);

}  // namespace mor
