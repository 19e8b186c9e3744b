// The work timer's records: a session of Deep or Shallow Work with the start
// of its open interval, and the device's timer status.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.h"
#include "core/sql/statement.h"

namespace mor {

enum class WorkMode { Deep, Shallow };
enum class WorkState { Running, Paused, Stopped };

std::string_view work_mode_word(WorkMode mode);
std::string_view work_state_word(WorkState state);
std::optional<WorkMode> work_mode_from_word(std::string_view word);
std::optional<WorkState> work_state_from_word(std::string_view word);

struct WorkSession {
  std::string id;
  WorkMode mode = WorkMode::Deep;
  WorkState state = WorkState::Running;
  int64_t started_at = 0;
  std::optional<int64_t> ended_at;
  int64_t duration_ms = 0;
  std::optional<std::string> stop_reason;
  std::optional<int64_t> running_since;  // the open interval's start; set exactly while running
};

// The session columns over `work_sessions s`, the open interval's start last.
inline constexpr std::string_view kWorkSessionColumns =
    "s.id, s.mode, s.state, s.started_at, s.ended_at, s.duration_ms, s.stop_reason, "
    "(SELECT i.started_at FROM work_intervals i WHERE i.session_id = s.id AND i.ended_at IS NULL)";

Result<WorkSession> work_session_from_row(const sql::Statement& row);

struct WorkStatus {
  std::optional<WorkSession> current;  // this device's session that is not stopped
  std::optional<WorkSession> last;     // this device's most recently stopped session
};

OrderedJson work_session_json(const WorkSession& session);
OrderedJson work_status_json(const WorkStatus& status);

}  // namespace mor
