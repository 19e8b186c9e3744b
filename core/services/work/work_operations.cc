/*
 * Keeps one device's work timer in two tables: a session row holds the mode, state and heartbeat,
 * and its interval rows hold the stretches worked. The writes that start, pause, resume, stop or
 * recover load the current session inside their own transaction and choose from its state, so a
 * call that does not fit writes nothing and still succeeds. While a session runs, the heartbeat
 * loop moves its heartbeat forward, and recovery later uses that time as the end of a session left
 * running.
 */
#include "core/services/work/work_operations.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "core/base/clock.h"
#include "core/base/ids.h"
#include "core/services/work/work_steps.h"
#include "core/services/work/work_write.h"

namespace mor {

namespace {

// Recovery ends a session at its last heartbeat, so while beats succeed this is about the most
// work time an abrupt exit loses.
constexpr auto kHeartbeatEvery = std::chrono::seconds(30);

// The latest end (or start) of any of the device's intervals, if it has any.
Result<std::optional<int64_t>> device_last_activity(sql::Connection& conn, std::string_view device_id) {
  // An open interval has no end yet and counts by its start. MAX without GROUP BY gives one row
  // even when nothing matches, so a device with no intervals comes back as a null, read as empty.
  MOR_ASSIGN(auto stmt, conn.cached("SELECT MAX(COALESCE(i.ended_at, i.started_at)) FROM work_intervals i "
                                    "JOIN work_sessions s ON s.id = i.session_id WHERE s.device_id = ?1"));
  stmt.bind(1, device_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<int64_t>{};
  return stmt.optional_integer(0);
}

// The caller must have stopped any open session first, and its transaction keeps the session and
// its first interval together.
Status begin_session(sql::Connection& conn, std::string_view device_id, WorkMode mode, int64_t at) {
  MOR_ASSIGN(auto last, device_last_activity(conn, device_id));
  // Keeps intervals from overlapping when the clock has gone back: with last activity at 5000 and
  // `at` 4000, the session starts at 5000.
  const int64_t start = std::max(last.value_or(at), at);
  const std::string id = new_uuid_v7();
  // The start is also the first heartbeat, so a session that ends abruptly before any beat is
  // recovered with no length.
  MOR_ASSIGN(auto session, conn.cached("INSERT INTO work_sessions(id, mode, state, started_at, duration_ms, "
                                       "heartbeat_at, device_id) VALUES (?1, ?2, 'running', ?3, 0, ?3, ?4)"));
  MOR_TRY(session.bind(1, id).bind(2, work_mode_word(mode)).bind(3, start).bind(4, device_id).run());
  MOR_ASSIGN(auto interval, conn.cached("INSERT INTO work_intervals(session_id, started_at) VALUES (?1, ?2)"));
  return interval.bind(1, id).bind(2, start).run();
}

// Equal end times fall back to the later start: of sessions 100 to 500 and 500 to 500, the second
// is given.
Result<std::optional<WorkSession>> last_stopped(sql::Connection& conn, std::string_view device_id) {
  static const std::string sql = "SELECT " + std::string(kWorkSessionColumns) +
                                 " FROM work_sessions s WHERE s.device_id = ?1 AND s.state = 'stopped' "
                                 "ORDER BY s.ended_at DESC, s.started_at DESC LIMIT 1";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, device_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<WorkSession>{};
  MOR_ASSIGN(WorkSession session, work_session_from_row(stmt));
  return std::optional<WorkSession>(std::move(session));
}

}  // namespace

Result<WorkStatus> load_work_status(const Vault& vault) {
  VaultShared& shared = *vault.shared;
  return with_reader(shared, [&](sql::Connection& conn) -> Result<WorkStatus> {
    WorkStatus status;
    MOR_ASSIGN(status.current, load_work_session(conn, shared.device_id));
    MOR_ASSIGN(status.last, last_stopped(conn, shared.device_id));
    return status;
  });
}

Status start_work(const Vault& vault, WorkMode mode, int64_t at) {
  VaultShared& shared = *vault.shared;
  return work_write(shared, [&](sql::Connection& conn) -> Status {
    MOR_ASSIGN(auto current, load_work_session(conn, shared.device_id));
    int64_t from = at;
    // Starting the mode that already runs leaves its open interval alone; a paused session gets a
    // new interval instead of a new session.
    if (current && current->mode == mode) {
      if (current->state == WorkState::Paused) return start_work_interval(conn, *current, at);
      return {};
    }
    if (current) {
      MOR_ASSIGN(int64_t last, last_work_activity(conn, *current));
      // One time serves as the old session's end and the new one's requested start. With `at` 1000
      // and last activity 1200, both use 1200.
      from = std::max(at, last);
      MOR_TRY(stop_work_session(conn, *current, from, "switched"));
    }
    return begin_session(conn, shared.device_id, mode, from);
  });
}

Status pause_work_session(const Vault& vault, int64_t at) {
  VaultShared& shared = *vault.shared;
  return work_write(shared, [&](sql::Connection& conn) -> Status {
    MOR_ASSIGN(auto current, load_work_session(conn, shared.device_id));
    // Only a running session has an open interval to close, so a second pause stops here.
    if (!current || current->state != WorkState::Running) return {};
    MOR_TRY(close_work_interval(conn, *current, at));
    MOR_ASSIGN(auto pause, conn.cached("UPDATE work_sessions SET state = 'paused' WHERE id = ?1"));
    return pause.bind(1, current->id).run();
  });
}

Status resume_work(const Vault& vault, int64_t at) {
  VaultShared& shared = *vault.shared;
  return work_write(shared, [&](sql::Connection& conn) -> Status {
    MOR_ASSIGN(auto current, load_work_session(conn, shared.device_id));
    if (!current || current->state != WorkState::Paused) return {};
    return start_work_interval(conn, *current, at);
  });
}

Status stop_work(const Vault& vault, int64_t at) {
  VaultShared& shared = *vault.shared;
  return work_write(shared, [&](sql::Connection& conn) -> Status {
    MOR_ASSIGN(auto current, load_work_session(conn, shared.device_id));
    if (!current) return {};
    return stop_work_session(conn, *current, at, "stopped");
  });
}

// Call this before the first heartbeat of a new run: a beat would move the old session's heartbeat
// to the present and count the time in between as work.
Result<std::optional<WorkSession>> recover_work_sessions(const Vault& vault, int64_t now) {
  VaultShared& shared = *vault.shared;
  return work_write(shared, [&](sql::Connection& conn) -> Result<std::optional<WorkSession>> {
    MOR_ASSIGN(auto current, load_work_session(conn, shared.device_id));
    if (!current || current->state != WorkState::Running) return std::optional<WorkSession>{};
    MOR_ASSIGN(auto beat, conn.cached("SELECT heartbeat_at FROM work_sessions WHERE id = ?1"));
    beat.bind(1, current->id);
    MOR_ASSIGN(bool row, beat.step());
    std::optional<int64_t> heartbeat;
    if (row) {
    MOR_ASSIGN(heartbeat, beat.optional_integer(0));
  }
    const int64_t base = current->running_since.value_or(current->started_at);
    // With base 1000 and heartbeat 5000, `now` 9000 gives 5000, `now` 3000 gives 3000 and `now`
    // 500 gives 1000. Without a heartbeat the open interval gets no length.
    const int64_t at = heartbeat ? std::min(std::max(base, *heartbeat), std::max(base, now)) : base;
    MOR_TRY(stop_work_session(conn, *current, at, "recovered"));
    // Loaded again because `current` still holds the state from before the stop.
    MOR_ASSIGN(WorkSession stopped, load_work_session_by_id(conn, current->id));
    return std::optional<WorkSession>(std::move(stopped));
  });
}

Result<std::optional<WorkSession>> recover_work_sessions(const Vault& vault) {
  return recover_work_sessions(vault, now_ms());
}

Status beat_work_heartbeat(const Vault& vault, int64_t now) {
  VaultShared& shared = *vault.shared;
  // Looking on the reader first spares the writer a transaction on each beat while nothing runs.
  auto read = [&](sql::Connection& conn) { return load_work_session(conn, shared.device_id); };
  MOR_ASSIGN(auto current, with_reader(shared, read));
  if (!current || current->state != WorkState::Running) return {};
  return write_work_heartbeat(vault, now);
}

Status write_work_heartbeat(const Vault& vault, int64_t now) {
  VaultShared& shared = *vault.shared;
  return work_write(shared, [&](sql::Connection& conn) -> Status {
    // "state <> 'stopped'" lets the one-open-session index find the row; the running test is the one that counts.
    MOR_ASSIGN(auto beat, conn.cached("UPDATE work_sessions SET heartbeat_at = MAX(COALESCE(heartbeat_at, "
                                      "started_at), ?2) WHERE device_id = ?1 AND state <> 'stopped' "
                                      "AND state = 'running'"));
    return beat.bind(1, shared.device_id).bind(2, now).run();
  });
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the thread keeps its own copy for as long as it runs.
void run_work_heartbeat(Vault vault) {
  // Sleeping comes first, which leaves start-up recovery one full period before this loop can
  // touch a heartbeat.
  for (;;) {
    std::this_thread::sleep_for(kHeartbeatEvery);
    // A closing vault or a database failure waits for the next beat.
    (void)beat_work_heartbeat(vault, now_ms());
  }
}

}  // namespace mor
