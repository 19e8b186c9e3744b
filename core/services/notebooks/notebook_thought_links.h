// Linking a thought to a notebook inside a caller's transaction: notebook
// creation and moving thoughts to another context share it.
#pragma once

#include <string_view>

#include "core/vault/write_tx.h"

namespace mor {

// Both ends must be live. A linked pair is left alone, an unlinked one is
// revived with its first id and created_at, a new pair gets a new row.
Status put_notebook_thought_link(WriteTx& tx, std::string_view notebook_id, std::string_view thought_id);

}  // namespace mor
