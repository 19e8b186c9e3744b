// Placing a thought's live highlights against its new text after an edit.
#pragma once

#include <string_view>

#include "core/vault/write_tx.h"

namespace mor {

// Highlights come later: for now nothing is placed and this always succeeds.
Status reanchor_highlights(WriteTx& tx, std::string_view entry_id, std::string_view old_body,
                           std::string_view new_body);

}  // namespace mor
