/*
 * Changes the words a capture shows, by storing a rewording beside the captured words, switching
 * between the two, or filling in the transcript of a recording. Given text is checked before the
 * transaction opens; the stored capture is read inside it, so its state, wording and rev are
 * current when the update is built. An edit or a choice that matches what is already shown returns
 * the stored capture with no update and no change log row.
 */
#include "core/base/outside_text.h"
#include "core/base/text.h"
#include "core/services/captures/capture_operations.h"
#include "core/services/captures/inbox_task.h"

namespace mor {

namespace {

// Every wording write: one row update at rev + 1 and its "put", then the capture read back.
template <class Bind>
Result<Capture> write_wording(WriteTx& tx, const Capture& stored, std::string_view sql, Bind&& bind) {
  MOR_ASSIGN(auto stmt, tx.conn.cached(sql));
  // Parameter 1 is bound here. The caller's bind fills the rest from 2 up and must set rev to
  // stored.rev + 1, the number logged below.
  stmt.bind(1, stored.id);
  bind(stmt);
  MOR_TRY(stmt.run());
  MOR_TRY(record_change(tx, "capture", stored.id, "put", stored.rev + 1));
  return get_capture(tx.conn, stored.id);
}

}  // namespace

Result<Capture> edit_capture(const Vault& vault, std::string_view id, std::string_view text,
                             const std::optional<std::string>& expected) {
  const std::string_view words = trim_white_space(text);
  if (words.empty()) return fail(CoreError::invalid("a task needs some text"));
  MOR_TRY(check_stored_text(words, "a task"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<Capture> {
    MOR_ASSIGN(Capture stored, require_inbox_task(tx.conn, id, "reworded"));
    if (stored.raw_text.empty()) return fail(CoreError::invalid("this voice note has no text yet"));
    // This comes before the conflict check, so an edit whose words are already shown succeeds even
    // when its expected text is out of date.
    if (words == trim_white_space(stored.body)) return stored;
    // The expected text must equal the shown body exactly, spaces included. Without one the edit
    // overwrites whatever is shown.
    if (expected && *expected != stored.body)
      return fail(CoreError::conflict("this task's text was changed elsewhere"));
    std::optional<std::string> edited;
    // Words equal to the captured ones leave this empty, so edited_text becomes null: with
    // raw_text "buy milk", an edit to "buy milk " removes the rewording instead of storing a copy.
    if (words != trim_white_space(stored.raw_text)) edited = std::string(words);
    return write_wording(tx, stored,
                         "UPDATE captures SET edited_text = ?2, use_original = 0, updated_at = ?3, rev = ?4 "
                         "WHERE id = ?1",
                         [&](sql::Statement& s) { s.bind(2, edited).bind(3, tx.now).bind(4, stored.rev + 1); });
  });
}

Result<Capture> choose_capture_wording(const Vault& vault, std::string_view id, bool original) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<Capture> {
    MOR_ASSIGN(Capture stored, require_inbox_task(tx.conn, id, "reworded"));
    if (!stored.edited_text) return fail(CoreError::invalid("this task has only its original wording"));
    if (stored.use_original == original) return stored;
    return write_wording(
        tx, stored, "UPDATE captures SET use_original = ?2, updated_at = ?3, rev = ?4 WHERE id = ?1",
        [&](sql::Statement& s) { s.bind(2, original ? 1 : 0).bind(3, tx.now).bind(4, stored.rev + 1); });
  });
}

Result<Capture> set_capture_transcript(const Vault& vault, std::string_view id, std::string_view text,
                                       const std::optional<std::string>& engine) {
  // Trimming serves only this check; the transcript itself is stored with its outer spaces.
  if (trim_white_space(text).empty()) return fail(CoreError::invalid("transcription is empty"));
  MOR_TRY(check_stored_text(text, "a transcription"));
  MOR_TRY(check_given_text(engine, "a transcription's engine"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<Capture> {
    MOR_ASSIGN(Capture stored, get_capture(tx.conn, id));
    // Requires a recording and an empty raw_text, so a second transcript is refused. The triage
    // state is not looked at, and a filed voice note can still get its words.
    if (!stored.raw_text.empty() || !stored.audio_sha256)
      return fail(CoreError::invalid("only a voice capture without text can be transcribed"));
    // The one change of the captured words that the schema lets through.
    return write_wording(tx, stored,
                         "UPDATE captures SET raw_text = ?2, transcript_engine = ?3, updated_at = ?4, rev = ?5 "
                         "WHERE id = ?1",
                         [&](sql::Statement& s) { s.bind(2, text).bind(3, engine).bind(4, tx.now).bind(5, stored.rev + 1); });
  });
}

}  // namespace mor
