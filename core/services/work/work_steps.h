// The work timer's reads and the steps its writes are made of. The steps run
// inside a work_write transaction on the writer connection.
#pragma once

#include <optional>
#include <string_view>

#include "core/services/work/work_session.h"
#include "core/sql/connection.h"

namespace mor {

// The device's session that is not stopped, if any.
Result<std::optional<WorkSession>> load_work_session(sql::Connection& conn, std::string_view device_id);
// The session by id, whatever its state.
Result<WorkSession> load_work_session_by_id(sql::Connection& conn, std::string_view id);
// The later of the session's start and the last end (or start) of its intervals.
Result<int64_t> last_work_activity(sql::Connection& conn, const WorkSession& session);

// Closes the open interval at max(its start, at), deleting it when that leaves
// it no length, and adds its time; gives that end. A session that is not
// running writes nothing and gives its last activity.
Result<int64_t> close_work_interval(sql::Connection& conn, const WorkSession& session, int64_t at);
// Closes the open interval, then stops the session at the latest of its start,
// that end and `at`, with the reason ("stopped", "switched", "recovered").
Status stop_work_session(sql::Connection& conn, const WorkSession& session, int64_t at, std::string_view reason);
// Opens an interval at max(last activity, at) and marks the session running.
Status start_work_interval(sql::Connection& conn, const WorkSession& session, int64_t at);

}  // namespace mor
