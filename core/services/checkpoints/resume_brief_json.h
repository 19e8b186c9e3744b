// The JSON form of the resume brief, as `resume_brief` answers it.
#pragma once

#include "core/base/json.h"
#include "core/services/checkpoints/resume_brief.h"

namespace mor {

// Keys changed_fields, new_entries, closed_entries, scratchpad_chars_before, scratchpad_chars_now.
OrderedJson resume_since_json(const ResumeSince& since);
// Keys context, parent, children, last_checkpoint, since, open_questions,
// active_decisions, open_actions, references, captures_during; absent values null.
OrderedJson resume_brief_json(const ResumeBrief& brief);

}  // namespace mor
