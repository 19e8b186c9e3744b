// Adding a thought inside the caller's write: the one way a thought enters
// the vault (adding, answering, moving copies, filing captures).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records/entry.h"
#include "core/vault/write_tx.h"

namespace mor {

// Checks, in order: a body with text once trimmed (stored untrimmed), an
// unarchived context, and a parent that is a live, unmoved thought of the
// same context. Inserts the row, records a "put" at rev 1 and the first
// revision, and touches the context. Gives the thought as stored.
Result<Entry> insert_entry(WriteTx& tx, std::string_view context_id, const std::optional<std::string>& parent_id,
                           EntryKind kind, std::string_view body, std::string_view rationale);

}  // namespace mor
