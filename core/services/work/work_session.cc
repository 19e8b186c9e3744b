/*
 * Turns stored work sessions into typed records and those records into JSON. A row selected with
 * kWorkSessionColumns goes through work_session_from_row, which checks the mode and state words
 * against the same tables that supply the words for output, so the database and the JSON share one
 * spelling. The status JSON is built from the session JSON.
 */
#include "core/services/work/work_session.h"

#include "core/base/words.h"
#include "core/records/json_or_null.h"

namespace mor {

namespace {
// The words stand in the order of the enumerators, so a new enumerator needs its word at the same
// place.
constexpr std::string_view kModeWords[] = {"deep", "shallow"};
constexpr std::string_view kStateWords[] = {"running", "paused", "stopped"};
}  // namespace

std::string_view work_mode_word(WorkMode mode) { return enum_word(kModeWords, mode); }
std::string_view work_state_word(WorkState state) { return enum_word(kStateWords, state); }
std::optional<WorkMode> work_mode_from_word(std::string_view w) { return enum_from_word<WorkMode>(kModeWords, w); }
std::optional<WorkState> work_state_from_word(std::string_view w) {
  return enum_from_word<WorkState>(kStateWords, w);
}

// Column numbers follow kWorkSessionColumns, so both change together. An unknown word fails with
// its column number instead of leaving the default mode or state in place.
Result<WorkSession> work_session_from_row(const sql::Statement& row) {
  WorkSession s;
  MOR_ASSIGN(s.id, row.text(0));
  MOR_ASSIGN(std::string mode, row.text(1));
  auto m = work_mode_from_word(mode);
  if (!m) return fail(sql::conversion_error(1, "unknown WorkMode: " + mode));
  s.mode = *m;
  MOR_ASSIGN(std::string state, row.text(2));
  auto st = work_state_from_word(state);
  if (!st) return fail(sql::conversion_error(2, "unknown WorkState: " + state));
  s.state = *st;
  MOR_ASSIGN(s.started_at, row.integer(3));
  MOR_ASSIGN(s.ended_at, row.optional_integer(4));
  MOR_ASSIGN(s.duration_ms, row.integer(5));
  MOR_ASSIGN(s.stop_reason, row.optional_text(6));
  MOR_ASSIGN(s.running_since, row.optional_integer(7));
  return s;
}

OrderedJson work_session_json(const WorkSession& s) {
  OrderedJson j = OrderedJson::object();
  j["id"] = s.id;
  j["mode"] = work_mode_word(s.mode);
  j["state"] = work_state_word(s.state);
  j["started_at"] = s.started_at;
  j["ended_at"] = json_or_null(s.ended_at);
  j["duration_ms"] = s.duration_ms;
  j["running_since"] = json_or_null(s.running_since);
  j["stop_reason"] = json_or_null(s.stop_reason);
  return j;
}

OrderedJson work_status_json(const WorkStatus& status) {
  OrderedJson j = OrderedJson::object();
  // A missing session is written as null, so both keys are present in each status.
  j["current"] = status.current ? work_session_json(*status.current) : OrderedJson(nullptr);
  j["last"] = status.last ? work_session_json(*status.last) : OrderedJson(nullptr);
  return j;
}

}  // namespace mor
