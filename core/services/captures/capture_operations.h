// The Inbox's writes on captures beyond creating and starring them: rewording,
// transcripts, moves in the task tree, filing, archiving, restoring and
// deleting. Each runs as one write; any refusal stores nothing of the request.
// A text with control characters other than line breaks and tabs is refused
// before the write (check_stored_text).
//
// Refusals every one of them can give besides its own: NotFound "capture <id>"
// for a missing or deleted capture, Invalid "Moraine is closing and is not
// saving anything new", Db.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/capture.h"
#include "core/records/context.h"
#include "core/records/entry.h"
#include "core/services/captures/update_capture.h"
#include "core/vault/vault.h"
#include "core/vault/write_tx.h"

namespace mor {

// A new wording for an Inbox task; back to the captured words clears it.
// Invalid "a task needs some text" (before the write), "only a task in the
// Inbox can be reworded", "this voice note has no text yet"; Conflict "this
// task's text was changed elsewhere" when `expected` is not the shown wording.
// The same words as shown, spaces aside, write nothing.
Result<Capture> edit_capture(const Vault& vault, std::string_view id, std::string_view text,
                             const std::optional<std::string>& expected);

// Shows the captured words (`original`) or the rewording. Invalid "only a
// task in the Inbox can be reworded", "this task has only its original wording".
Result<Capture> choose_capture_wording(const Vault& vault, std::string_view id, bool original);

// The words of a voice note that has none yet, once, in any state. Invalid
// "transcription is empty" (before the write), "only a voice capture without
// text can be transcribed". No engine: the user typed the words.
Result<Capture> set_capture_transcript(const Vault& vault, std::string_view id, std::string_view text,
                                       const std::optional<std::string>& engine);

// set_task_progress for each id in order with one patch; the number that changed.
Result<int64_t> update_captures(const Vault& vault, const std::vector<std::string>& ids, const CapturePatch& patch);

enum class MovePlace { Before, After, Inside };
std::string_view move_place_word(MovePlace place);  // "before", "after", "inside"
std::optional<MovePlace> move_place_from_word(std::string_view word);

struct CaptureMove {
  std::vector<std::string> ids;
  std::optional<std::string> target_id;  // none with Inside: the top level
  MovePlace place = MovePlace::Inside;
};

// Reorders and nests Inbox tasks with their subtasks; the number of tasks
// moved (a selected task beneath another selected one comes along, uncounted),
// 0 when nothing had to change. Refusals: "only a task in the Inbox can be
// moved", "say which task to move next to", NotFound "the task you are moving
// next to is no longer in the Inbox", "a task cannot be moved beneath itself
// or next to one of its own subtasks", "that place is beneath the task you are
// moving (part of it may be in the Archive)", "that is not a place a task can
// go", "there is no room to put a task there".
Result<int64_t> move_captures(const Vault& vault, const CaptureMove& mv);

// Inside a write: the live capture when it may be filed. Invalid "this capture
// is already filed", "this task has subtasks, so it cannot be filed. Move them
// elsewhere or archive them first" (live subtasks in its own state).
Result<Capture> require_fileable_capture(sql::Connection& conn, std::string_view id);

// The capture's shown wording as a new thought of the context, linked back to
// it, and the capture filed. Invalid "this voice capture has no text yet";
// refusals of adding a thought pass through.
Result<Entry> file_capture(const Vault& vault, std::string_view capture_id, std::string_view context_id,
                           std::optional<EntryKind> kind);

// A new context seeded by the capture: titled by `title`, else the first line
// of its wording (80 characters), else "Untitled context"; its first thought
// holds the wording when there is any; both link back to the filed capture.
Result<Context> start_context_from_capture(const Vault& vault, std::string_view capture_id,
                                           const std::optional<std::string>& title,
                                           const std::optional<std::string>& parent_id);

// Inside a write: moves the given captures with their subtasks in the other
// state to `target` (Dismissed or Inbox); the number moved. Captures already
// there are passed over; Invalid "this capture is already filed".
Result<int64_t> set_captures_triage(WriteTx& tx, const std::vector<std::string>& ids, TriageState target);

Result<int64_t> dismiss_captures(const Vault& vault, const std::vector<std::string>& ids);
Result<int64_t> restore_captures(const Vault& vault, const std::vector<std::string>& ids);
// Tombstones the captures of any state with their subtasks of the same state, at one time.
Result<int64_t> delete_captures(const Vault& vault, const std::vector<std::string>& ids);

}  // namespace mor
