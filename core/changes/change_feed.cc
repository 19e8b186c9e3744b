/*
 * Answers catch-up requests from change_log. changes_since reads the rows above a given seq
 * through a reader connection, turns them into records and has collect_changes make events of
 * them; when there are too many it drops the events and reports just where the log stands.
 */
#include "core/changes/change_feed.h"

#include "core/changes/collect.h"

#include <limits>

namespace mor {

Result<int64_t> current_change_seq(sql::Connection& conn) {
  // MAX over an empty table yields one row holding null, which COALESCE turns into 0.
  MOR_ASSIGN(auto stmt, conn.cached("SELECT COALESCE(MAX(seq), 0) FROM change_log"));
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return 0;
  return stmt.integer(0);
}

Result<ChangeBatch> changes_since(VaultShared& shared, int64_t after) {
  // No seq lies beyond the largest one, and after + 1 would overflow there.
  if (after == std::numeric_limits<int64_t>::max()) return ChangeBatch{{}, after, after, false};
  return with_reader(shared, [&](sql::Connection& conn) -> Result<ChangeBatch> {
    std::vector<ChangeRecord> records;
    {
      MOR_ASSIGN(auto stmt, conn.cached("SELECT seq, entity_type, entity_id, op, rev FROM change_log WHERE seq > ?1 "
                                        "ORDER BY seq LIMIT ?2"));
      // One row over the limit is enough to tell 5001 from exactly 5000 without reading the rest.
      stmt.bind(1, after).bind(2, kCatchUpLimit + 1);
      for (;;) {
        MOR_ASSIGN(bool row, stmt.step());
        if (!row) break;
        ChangeRecord r;
        MOR_ASSIGN(r.seq, stmt.integer(0));
        MOR_ASSIGN(r.entity_type, stmt.text(1));
        MOR_ASSIGN(r.entity_id, stmt.text(2));
        MOR_ASSIGN(std::string op, stmt.text(3));
        MOR_ASSIGN(int64_t rev, stmt.integer(4));
        r.deleted = op == "delete";
        r.created = op == "put" && rev == 1;
        records.push_back(std::move(r));
      }
    }
    if (static_cast<int64_t>(records.size()) > kCatchUpLimit) {
      MOR_ASSIGN(int64_t seq, current_change_seq(conn));
      return ChangeBatch{{}, seq, after + 1, true};
    }
    // With after = 7 and nothing newer, seq is 7 and first_seq 8: an empty range.
    if (records.empty()) return ChangeBatch{{}, after, after + 1, false};
    return ChangeBatch{collect_changes(conn, records), records.back().seq, records.front().seq, false};
  });
}

Result<int64_t> change_seq(VaultShared& shared) {
  return with_reader(shared, [](sql::Connection& conn) { return current_change_seq(conn); });
}

}  // namespace mor
