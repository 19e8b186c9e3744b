/*
 * Checks that a capture is still in the Inbox, and writes the filed state together with its change
 * record.
 */
#include "core/services/captures/inbox_task.h"

#include <fmt/format.h>

namespace mor {

Result<Capture> require_inbox_task(sql::Connection& conn, std::string_view id, std::string_view action) {
  MOR_ASSIGN(Capture capture, get_capture(conn, id));
  if (capture.triage_state != TriageState::Inbox)
    return fail(CoreError::invalid(fmt::format("only a task in the Inbox can be {}", action)));
  return capture;
}

Status mark_capture_filed(WriteTx& tx, std::string_view id, int64_t rev) {
  MOR_ASSIGN(auto stmt, tx.conn.cached(
                            "UPDATE captures SET triage_state = 'filed', triaged_at = ?2, updated_at = ?2, rev = ?3 "
                            "WHERE id = ?1"));
  // The caller passes the rev it knows: 1 puts 2 in both row and change record, without comparing
  // against the stored rev.
  stmt.bind(1, id).bind(2, tx.now).bind(3, rev + 1);
  MOR_TRY(stmt.run());
  return record_change(tx, "capture", id, "put", rev + 1);
}

}  // namespace mor
