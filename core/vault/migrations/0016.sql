-- 0016: the work timer. A session's time is the sum of its intervals, so
-- paused time never counts; daily totals are cut at read time.

CREATE TABLE work_sessions (
  id TEXT NOT NULL PRIMARY KEY,
  mode TEXT NOT NULL CHECK (mode IN ('deep', 'shallow')),
  state TEXT NOT NULL CHECK (state IN ('running', 'paused', 'stopped')),
  started_at INTEGER NOT NULL,
  ended_at INTEGER,
  duration_ms INTEGER NOT NULL DEFAULT 0 CHECK (duration_ms >= 0),
  heartbeat_at INTEGER,
  stop_reason TEXT,
  device_id TEXT NOT NULL,
  CHECK ((state = 'stopped') = (ended_at IS NOT NULL))
) STRICT;

-- At most one session per device is not stopped, so two never run at once.
CREATE UNIQUE INDEX work_sessions_one_open ON work_sessions(device_id) WHERE state <> 'stopped';
CREATE INDEX work_sessions_started ON work_sessions(started_at);

CREATE TABLE work_intervals (
  session_id TEXT NOT NULL REFERENCES work_sessions(id),
  started_at INTEGER NOT NULL,
  ended_at INTEGER,
  PRIMARY KEY (session_id, started_at),
  CHECK (ended_at IS NULL OR ended_at >= started_at)
) STRICT;

CREATE UNIQUE INDEX work_intervals_one_open ON work_intervals(session_id) WHERE ended_at IS NULL;
CREATE INDEX work_intervals_started ON work_intervals(started_at);
