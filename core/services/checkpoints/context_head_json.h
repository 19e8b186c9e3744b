// The JSON form of the context head, as `context_head` answers it.
#pragma once

#include "core/base/json.h"
#include "core/services/checkpoints/context_head.h"

namespace mor {

// Keys context, parent, children, resume, references, checkpoints, links,
// open_questions, open_actions, explorations, filter_counts.
OrderedJson context_head_json(const ContextHead& head);

}  // namespace mor
