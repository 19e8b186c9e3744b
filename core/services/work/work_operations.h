// The work timer's vault operations. Each write runs in one work_write
// transaction and takes its time as an argument (the commands pass now_ms,
// read before the lock); the commands reply the status read after COMMIT.
// While the vault is closing every write is refused with Invalid "Moraine is
// closing and is not saving anything new".
#pragma once

#include <optional>

#include "core/services/work/work_session.h"
#include "core/vault/vault.h"

namespace mor {

// This device's current and last stopped sessions, on the reader connection.
Result<WorkStatus> load_work_status(const Vault& vault);

// Starts a session of `mode`, resumes the paused one of that mode, or switches
// from the other mode (stopped "switched"; the new one begins where it ended).
// A new session never begins before the device's last recorded activity.
Status start_work(const Vault& vault, WorkMode mode, int64_t at);
// Pauses a running session at `at`; otherwise writes nothing.
Status pause_work_session(const Vault& vault, int64_t at);
// Resumes a paused session; otherwise writes nothing.
Status resume_work(const Vault& vault, int64_t at);
// Stops the current session, running or paused ("stopped"); otherwise writes nothing.
Status stop_work(const Vault& vault, int64_t at);

// Start-up recovery: a session left running is stopped "recovered" at its last
// heartbeat (never before its open interval's start, never after `now`).
// Gives the session it stopped. A paused session stays paused.
Result<std::optional<WorkSession>> recover_work_sessions(const Vault& vault, int64_t now);
Result<std::optional<WorkSession>> recover_work_sessions(const Vault& vault);

// One beat: when this device's session runs, moves its heartbeat forward to
// `now` (never back). A pause or stop that commits between the read and the
// write wins.
Status beat_work_heartbeat(const Vault& vault, int64_t now);
// The beat's write alone: moves the heartbeat of a session that still runs.
Status write_work_heartbeat(const Vault& vault, int64_t now);
// The heartbeat thread's body: a beat every 30 s, the first 30 s after the
// start; failures are dropped. Never returns.
[[noreturn]] void run_work_heartbeat(Vault vault);

}  // namespace mor
