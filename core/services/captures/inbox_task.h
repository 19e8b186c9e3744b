// The capture steps that creating, rewording, moving and filing share: the
// guard that a capture is still a task of the Inbox, and marking one filed.
#pragma once

#include <string_view>

#include "core/records/capture.h"
#include "core/vault/write_tx.h"

namespace mor {

// The live capture in the Inbox, or NotFound "capture <id>", or Invalid
// "only a task in the Inbox can be <action>" ("given a subtask", "reworded", "moved").
Result<Capture> require_inbox_task(sql::Connection& conn, std::string_view id, std::string_view action);

// Sets triage_state filed, triaged_at and updated_at now, rev = `rev` + 1, and records the "put".
Status mark_capture_filed(WriteTx& tx, std::string_view id, int64_t rev);

}  // namespace mor
