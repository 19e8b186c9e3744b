// Deleting a context inside the caller's write. A deletion is a tombstone:
// the context and its live thoughts, references and checkpoints get one
// deleted_at (the write's time), which is how the trash brings them back
// together; nothing is removed, rev does not change and revisions stay.
// Links, captures, notebooks and AI settings of the context are left alone.
#pragma once

#include <string_view>

#include "core/vault/write_tx.h"

namespace mor {

// NotFound "context <id>" for a missing or tombstoned context; Invalid "move
// or delete its sub-contexts first" while it has a live sub-context (archived
// ones count). Archived and finished contexts are deleted like any other.
// Change rows, all op "delete": the thoughts, the references, the
// checkpoints (each at its rev), then the context. Rows tombstoned earlier
// keep their own deleted_at and get no change row.
Status delete_context(WriteTx& tx, std::string_view id);

// The number of live sub-contexts (archived ones included).
Result<int64_t> count_live_subcontexts(sql::Connection& conn, std::string_view id);

}  // namespace mor
