// The writes that adding, removing and re-placing highlights share, run
// inside the caller's write transaction at its time.
#pragma once

#include <string_view>

#include "core/vault/write_tx.h"

namespace mor {

// Tombstones a live highlight (rev + 1); one already removed is left alone.
Status delete_highlight(WriteTx& tx, std::string_view id);

// Places a highlight on [start, end) of `units` (the thought's text as UTF-16
// code units), its quoted text taken from there (rev + 1).
Status set_highlight_span(WriteTx& tx, std::string_view id, std::u16string_view units, int64_t start, int64_t end);

// Records a "put" of the thought at its current rev so that pages showing it
// refresh; a thought row that does not exist records nothing and is no error.
Status record_entry_touched(WriteTx& tx, std::string_view entry_id);

}  // namespace mor
