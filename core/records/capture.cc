/*
 * Reads captures from the database and maps their two enums to and from the stored words.
 * get_capture finds the row and hands the stepped statement to capture_from_row, which takes the
 * columns by position. That ties the indexes here to the order of kCaptureColumns, and a failed
 * read or unknown word ends the conversion with an error.
 */
#include "core/records/capture.h"

#include "core/base/outside_text.h"
#include "core/base/words.h"
#include "core/records/row_readers.h"

namespace mor {

namespace {
// Word and enumerator are paired by position alone, so these tables must keep the order of the
// enums in capture.h.
constexpr std::string_view kModeWords[] = {"text", "voice"};
constexpr std::string_view kTriageWords[] = {"inbox", "filed", "dismissed"};
}  // namespace

std::string_view input_mode_word(InputMode mode) { return enum_word(kModeWords, mode); }
std::string_view triage_state_word(TriageState state) { return enum_word(kTriageWords, state); }
std::optional<InputMode> input_mode_from_word(std::string_view w) { return enum_from_word<InputMode>(kModeWords, w); }
std::optional<TriageState> triage_state_from_word(std::string_view w) {
  return enum_from_word<TriageState>(kTriageWords, w);
}

Result<Capture> capture_from_row(const sql::Statement& row) {
  Capture c;
  // The NOT NULL text columns of a STRICT table, so read without a check of
  // their type; the two words are only mapped, so they are read in place.
  MOR_ASSIGN(c.id, row.strict_text_view(0));
  MOR_ASSIGN(c.raw_text, row.strict_text_view(1));
  MOR_ASSIGN(c.source, row.strict_text_view(2));
  MOR_ASSIGN(std::string_view mode, row.strict_text_view(3));
  auto m = input_mode_from_word(mode);
  // An unknown word is an error carrying the column index, not a silent fall back to the default
  // mode.
  if (!m) return fail(sql::conversion_error(3, "unknown InputMode: " + std::string(mode)));
  c.input_mode = *m;
  MOR_ASSIGN(c.audio_sha256, row.optional_text(4));
  MOR_ASSIGN(c.audio_mime, row.optional_text(5));
  MOR_ASSIGN(c.audio_ms, row.optional_integer(6));
  MOR_ASSIGN(c.transcript_engine, row.optional_text(7));
  MOR_ASSIGN(c.during_context_id, row.optional_text(8));
  MOR_ASSIGN(std::string_view triage, row.strict_text_view(9));
  auto t = triage_state_from_word(triage);
  if (!t) return fail(sql::conversion_error(9, "unknown TriageState: " + std::string(triage)));
  c.triage_state = *t;
  MOR_ASSIGN(c.triaged_at, row.optional_integer(10));
  MOR_ASSIGN(c.created_at, row.integer(11));
  MOR_ASSIGN(c.updated_at, row.integer(12));
  MOR_ASSIGN(c.rev, row.integer(13));
  MOR_ASSIGN(c.priority, row.flag(14));
  MOR_ASSIGN(c.done_at, row.optional_integer(15));
  MOR_ASSIGN(c.in_progress, row.flag(16));
  MOR_ASSIGN(c.parent_id, row.optional_text(17));
  MOR_ASSIGN(c.position, row.real(18));
  MOR_ASSIGN(c.edited_text, row.optional_text(19));
  MOR_ASSIGN(c.use_original, row.flag(20));
  MOR_ASSIGN(c.body, row.text(21));
  // The origin spans two columns, origin_kind at 22 and origin_identity after it.
  MOR_ASSIGN(c.origin, actor_from_row(row, 22));
  return c;
}

Result<Capture> get_capture(sql::Connection& conn, std::string_view id) {
  static const std::string sql =
      "SELECT " + std::string(kCaptureColumns) + " FROM captures WHERE id = ?1 AND deleted_at IS NULL";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  // Parameters count from 1, whereas the columns read above count from 0.
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(not_found_named("capture", id));
  return capture_from_row(stmt);
}

}  // namespace mor
