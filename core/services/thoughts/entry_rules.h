// The rules a thought's state and flags follow, shared by every write that
// changes how a thought stands.
#pragma once

#include "core/records/entry.h"

namespace mor {

// Open and dropped fit every kind; resolved only a question or an action,
// superseded only a decision. Anything else: Invalid "a <kind> cannot be <state>".
Status check_state_for_kind(EntryKind kind, EntryState state);

// A thought that was moved away keeps its standing: Invalid "this thought was
// moved to another context; restore it here first".
Status ensure_not_moved(const Entry& entry);

}  // namespace mor
