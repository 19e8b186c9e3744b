// The Inbox item record: a typed or spoken capture, behaving as a task.
#pragma once

#include <optional>
#include <string>

#include "core/base/actor.h"
#include "core/sql/connection.h"

namespace mor {

// Reordering or inserting an enumerator here needs the same change in the word table in
// capture.cc.
enum class InputMode { Text, Voice };
enum class TriageState { Inbox, Filed, Dismissed };

std::string_view input_mode_word(InputMode mode);
std::string_view triage_state_word(TriageState state);
// Empty when the word is not in the table; capture_from_row turns that into a conversion error.
std::optional<InputMode> input_mode_from_word(std::string_view word);
std::optional<TriageState> triage_state_from_word(std::string_view word);

// One row of the captures table, with the fields in column order. Optional fields are those whose
// column may be NULL.
struct Capture {
  std::string id;
  std::string raw_text;
  std::string source;
  InputMode input_mode = InputMode::Text;
  std::optional<std::string> audio_sha256;
  std::optional<std::string> audio_mime;
  std::optional<int64_t> audio_ms;
  std::optional<std::string> transcript_engine;
  std::optional<std::string> during_context_id;
  TriageState triage_state = TriageState::Inbox;
  std::optional<int64_t> triaged_at;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  int64_t rev = 0;
  bool priority = false;
  std::optional<int64_t> done_at;
  bool in_progress = false;
  std::optional<std::string> parent_id;
  double position = 0;
  std::optional<std::string> edited_text;
  bool use_original = false;
  std::string body;  // the wording shown: the rewording unless the original is chosen
  Actor origin;
};

// The select list capture_from_row expects, from id at index 0 to origin_identity at 23. A column
// inserted in the middle shifts the later indexes, so both must change together.
inline constexpr std::string_view kCaptureColumns =
    "id, raw_text, source, input_mode, audio_sha256, audio_mime, audio_ms, transcript_engine, during_context_id, "
    "triage_state, triaged_at, created_at, updated_at, rev, priority, done_at, in_progress, parent_id, position, "
    "edited_text, use_original, body, origin_kind, origin_identity";

// The statement must already stand on a row selected with kCaptureColumns.
Result<Capture> capture_from_row(const sql::Statement& row);
// The live capture, or NotFound "capture <id>".
Result<Capture> get_capture(sql::Connection& conn, std::string_view id);

}  // namespace mor
