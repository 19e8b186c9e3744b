// Vault operations on thoughts, their highlights and the Inbox's tasks: each
// is one write transaction as the handle's actor (the user for the pages'
// handle) and gives the record as written. A write that changes nothing
// writes nothing: no row, no change-log row, no revision, no announcement.
// Any failure rolls the whole operation back and comes back unchanged. A text
// with control characters other than line breaks and tabs is refused before
// the write (check_stored_text).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/entry.h"
#include "core/records/link.h"
#include "core/services/thoughts/highlight.h"
#include "core/services/captures/update_capture.h"
#include "core/vault/vault.h"

namespace mor {

struct NewEntry {
  std::string context_id;
  std::optional<std::string> parent_id;  // absent: the top level
  EntryKind kind = EntryKind::Thought;
  std::string body;                      // stored exactly as given
  std::optional<std::string> rationale;  // absent: the empty text
};

// An edit of a thought; each field absent leaves that field alone.
struct EntryPatch {
  std::optional<std::string> body;       // stored exactly as given
  std::optional<std::string> rationale;  // the empty text is allowed
  std::optional<EntryKind> kind;
  std::optional<int64_t> expected_rev;   // the rev the editor started from
};

struct NewLink {
  EntityType from_type = EntityType::Entry;
  std::string from_id;
  EntityType to_type = EntityType::Entry;
  std::string to_id;
  Relation relation = Relation::Related;
  std::optional<std::string> note;  // absent: the empty text
};

// What resolving a question may carry: a new thought that answers it.
struct Answer {
  EntryKind kind = EntryKind::Thought;
  std::string body;
};

// Adds a thought through insert_entry. Invalid "an entry needs some text",
// NotFound "context <id>", Invalid "this context is in the Archive. Restore it
// first", NotFound "the thought you are adding beneath no longer exists",
// Invalid for a parent in another context or moved away, Db.
Result<Entry> add_entry(const Vault& vault, const NewEntry& input);

// Edits the text, rationale or kind. NotFound "entry <id>"; Conflict "thought
// changed (have rev <expected>, stored rev <rev>)"; Invalid "an entry needs
// some text"; a moved thought keeps its kind (the moved-thought refusal). A
// state the new kind cannot take becomes open. An empty patch writes nothing.
Result<Entry> update_entry(const Vault& vault, std::string_view id, const EntryPatch& patch);

// Adds a top-level thought of kind thought with `body` in the question's
// context, links it to the question ("answers") and resolves the question
// unless it is resolved already. Gives the answer. NotFound "entry <id>", the
// moved-thought refusal, Invalid "only a question can be answered", and the
// refusals of insert_entry and put_link.
Result<Entry> answer_question(const Vault& vault, std::string_view question_id, std::string_view body);

// Moves a thought to `state` within check_state_for_kind; an answer may come
// only with resolving a question (Invalid "only resolving a question can carry
// an answer") and is added and linked as by answer_question, with its own
// kind. Gives the thought itself. Children, answers and links stay as they are.
Result<Entry> change_entry_state(const Vault& vault, std::string_view id, EntryState state,
                                 const std::optional<Answer>& answer);

// Setting asks for an open action or question (Invalid "only an action or
// question that is still open can be in progress"); clearing fits any thought.
Result<Entry> mark_entry_in_progress(const Vault& vault, std::string_view id, bool in_progress);

// Setting asks for a thought or an observation (Invalid "only a plain thought
// can be marked addressed"); clearing fits any thought. The state stays.
Result<Entry> mark_entry_considered(const Vault& vault, std::string_view id, bool considered);

// Highlights [start, end) (UTF-16 code units of the stored body) in `color`:
// touching or overlapping highlights of that colour merge into it, those of
// other colours are cut back, split or removed; unresolved ones stay. Records
// a "put" of the thought at its unchanged rev. Gives the thought's live
// highlights afterwards. Invalid "a highlight is one of yellow, green, blue,
// pink, violet" (checked before anything else), NotFound "entry <id>", Invalid
// "that part of the thought does not exist (it may have just been edited)",
// "a highlight cannot start or end inside a character", "there is nothing to
// highlight there", Db.
Result<std::vector<Highlight>> add_highlight(const Vault& vault, std::string_view entry_id, int64_t start,
                                             int64_t end, std::string_view color);

// Removes highlights by id; ids of nothing live are passed over. Each thought
// whose highlights changed is recorded once, at its rev.
Status remove_highlights(const Vault& vault, std::span<const std::string> ids);

// put_link in one write; a link already live is answered as stored.
Result<Link> add_link(const Vault& vault, const NewLink& input);

// Tombstones a live link (rev + 1); NotFound "link <id>" when it is not live.
Status remove_link(const Vault& vault, std::string_view id);

// Copies the thought, the unmoved thoughts beneath it and the answers among
// them into the target context and marks the originals moved there, all at one
// moment. Gives the root's copy, or the thought itself when it is already
// there. NotFound "entry <id>", the moved-thought refusal, NotFound "context
// <id>", Invalid "this context is in the Archive. Restore it first".
Result<Entry> move_entry(const Vault& vault, std::string_view id, std::string_view to_context_id);

// Clears the move marks of the whole group the thought was moved with and
// gives the group's first thought; a thought not moved is given as it is.
// The copies in the other context are left alone.
Result<Entry> restore_moved_entry(const Vault& vault, std::string_view id);

// Tombstones the thought and every live thought beneath it at one time and
// touches its context. NotFound "entry <id>". Answers and links stay.
Status delete_entry(const Vault& vault, std::string_view id);

}  // namespace mor
