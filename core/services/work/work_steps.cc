/*
 * Reads work sessions and carries out the single writes from which timer actions are put together.
 * Stopping first closes the open interval, and opening one first looks up the last activity, so
 * times within a session never run backwards even when the clock does. The steps trust the
 * WorkSession they are given and do not update it, so a caller that needs the new state must load
 * the session again.
 */
#include "core/services/work/work_steps.h"

#include <algorithm>
#include <string>

namespace mor {

namespace {

// Reads one row of a statement whose parameters are already bound. No row is a success with an
// empty optional, distinct from a failed read.
Result<std::optional<WorkSession>> one_session(sql::Statement& stmt) {
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<WorkSession>{};
  MOR_ASSIGN(WorkSession session, work_session_from_row(stmt));
  return std::optional<WorkSession>(std::move(session));
}

}  // namespace

Result<std::optional<WorkSession>> load_work_session(sql::Connection& conn, std::string_view device_id) {
  static const std::string sql = "SELECT " + std::string(kWorkSessionColumns) +
                                 " FROM work_sessions s WHERE s.device_id = ?1 AND s.state <> 'stopped'";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, device_id);
  return one_session(stmt);
}

Result<WorkSession> load_work_session_by_id(sql::Connection& conn, std::string_view id) {
  static const std::string sql =
      "SELECT " + std::string(kWorkSessionColumns) + " FROM work_sessions s WHERE s.id = ?1";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, id);
  MOR_ASSIGN(auto session, one_session(stmt));
  // A missing id is an error here, while a device without a current session is an ordinary empty
  // result.
  if (!session) return fail(CoreError::db(SQLITE_NOTFOUND, "no work session " + std::string(id)));
  return std::move(*session);
}

Result<int64_t> last_work_activity(sql::Connection& conn, const WorkSession& session) {
  MOR_ASSIGN(auto stmt,
             conn.cached("SELECT MAX(COALESCE(ended_at, started_at)) FROM work_intervals WHERE session_id = ?1"));
  stmt.bind(1, session.id);
  MOR_ASSIGN(bool row, stmt.step());
  std::optional<int64_t> latest;
  // MAX without GROUP BY gives a row even when there are no intervals. Its value is then NULL, and
  // the session's start is used.
  if (row) {
    MOR_ASSIGN(latest, stmt.optional_integer(0));
  }
  return std::max(session.started_at, latest.value_or(session.started_at));
}

Result<int64_t> close_work_interval(sql::Connection& conn, const WorkSession& session, int64_t at) {
  if (!session.running_since) return last_work_activity(conn, session);
  const int64_t begin = *session.running_since;
  const int64_t end = std::max(begin, at);
  // For an interval begun at 600'000, closing at 660'000 keeps it and adds 60'000. Closing at
  // 540'000 deletes it, adds 0 and gives 600'000.
  if (begin < at) {
    MOR_ASSIGN(auto close, conn.cached("UPDATE work_intervals SET ended_at = ?3 "
                                       "WHERE session_id = ?1 AND started_at = ?2 AND ended_at IS NULL"));
    MOR_TRY(close.bind(1, session.id).bind(2, begin).bind(3, end).run());
  } else {
    // An interval of no length is not kept.
    MOR_ASSIGN(auto drop, conn.cached("DELETE FROM work_intervals "
                                      "WHERE session_id = ?1 AND started_at = ?2 AND ended_at IS NULL"));
    MOR_TRY(drop.bind(1, session.id).bind(2, begin).run());
  }
  // Runs for a deleted interval too, so the heartbeat still moves to the returned end.
  MOR_ASSIGN(auto add, conn.cached("UPDATE work_sessions SET duration_ms = duration_ms + ?2, heartbeat_at = ?3 "
                                   "WHERE id = ?1"));
  MOR_TRY(add.bind(1, session.id).bind(2, end - begin).bind(3, end).run());
  return end;
}

Status stop_work_session(sql::Connection& conn, const WorkSession& session, int64_t at, std::string_view reason) {
  MOR_ASSIGN(int64_t closed, close_work_interval(conn, session, at));
  const int64_t ended = std::max({session.started_at, closed, at});
  MOR_ASSIGN(auto stop, conn.cached("UPDATE work_sessions SET state = 'stopped', ended_at = ?2, stop_reason = ?3 "
                                    "WHERE id = ?1"));
  return stop.bind(1, session.id).bind(2, ended).bind(3, reason).run();
}

Status start_work_interval(sql::Connection& conn, const WorkSession& session, int64_t at) {
  MOR_ASSIGN(int64_t last, last_work_activity(conn, session));
  // With the last activity at minute 10 and `at` at minute 2, the interval starts at minute 10 and
  // cannot overlap the one before.
  const int64_t from = std::max(last, at);
  MOR_ASSIGN(auto open, conn.cached("INSERT INTO work_intervals(session_id, started_at) VALUES (?1, ?2)"));
  MOR_TRY(open.bind(1, session.id).bind(2, from).run());
  MOR_ASSIGN(auto mark, conn.cached("UPDATE work_sessions SET state = 'running', heartbeat_at = ?2 WHERE id = ?1"));
  return mark.bind(1, session.id).bind(2, from).run();
}

}  // namespace mor
