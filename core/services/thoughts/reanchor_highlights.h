// Placing a thought's live highlights against its new text after an edit.
#pragma once

#include <string_view>

#include "core/vault/write_tx.h"

namespace mor {

// Called by save_entry when the body's bytes changed, after the thought's own
// row, change record and revision. A resolved highlight wholly before the
// edited stretch stays, one wholly after it shifts by the change of length;
// any other finds its quoted text in the new body and moves there when it
// occurs exactly once, else it keeps its offsets and becomes unresolved. No
// highlight is ever dropped, and no change is recorded here.
Status reanchor_highlights(WriteTx& tx, std::string_view entry_id, std::string_view old_body,
                           std::string_view new_body);

}  // namespace mor
