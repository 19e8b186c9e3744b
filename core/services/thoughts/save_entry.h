// Saving an edited thought inside the caller's write, and touching the
// activity time of the context a write works in.
#pragma once

#include <string_view>

#include "core/records/entry.h"
#include "core/vault/write_tx.h"

namespace mor {

// `stored` is the thought as loaded in this write, `changed` an edited copy;
// of the copy only kind, body, rationale, state, the two flags and the move
// are taken (never the parent). The flags are first tidied by kind; when the
// revision fields are then equal nothing is written and `stored` is given.
// Otherwise rev + 1, updated_at = now, resolved_at follows a state change, a
// "put", a revision, the highlights placed again when the body changed, and
// the context touched. Fails with Db (a deleted context included).
Result<Entry> save_entry(WriteTx& tx, const Entry& stored, const Entry& changed);

// The user's write sets last_active_at and updated_at, anyone else's only
// updated_at; rev stays, and a "put" at the current rev is recorded. A context
// that is deleted or missing fails the write with Db.
Status touch_context(WriteTx& tx, std::string_view context_id);

}  // namespace mor
