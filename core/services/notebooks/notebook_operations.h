// Vault operations on notebooks and their notes. Each takes the handle (its
// actor writes) and runs in one write transaction of its own, or reads through
// the vault's read path; a failure rolls the whole write back. Every write to
// a notebook or its notes first checks that the notebook is live. A title or
// text with control characters other than line breaks and tabs is refused
// before the write (check_stored_text).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/note.h"
#include "core/services/notebooks/notebook_read.h"
#include "core/vault/vault.h"

namespace mor {

// How many characters of each linked thought's text a page's detail carries.
inline constexpr int64_t kPageThoughtCut = 600;

// A blank notebook, or one titled from a live thought and linked to it; in
// Knowledge from the start, with one empty top-level note. Gives the new id.
Result<std::string> create_notebook(const Vault& vault, const std::optional<std::string>& thought_id);

// Stores the normalised title. A title equal to the stored one writes nothing
// and never conflicts; otherwise a stale expected_rev is a Conflict. Gives the
// detail read inside the same write.
Result<NotebookDetail> rename_notebook(const Vault& vault, std::string_view id, std::string_view title,
                                       std::optional<int64_t> expected_rev);

// Marks only the notebook row deleted; its notes and links stay as they are.
Status delete_notebook(const Vault& vault, std::string_view id);

// Only the user, checked before the write. Asking for the filing already
// stored writes nothing.
Status set_notebook_in_knowledge(const Vault& vault, std::string_view id, bool in_knowledge);

// One row per (notebook, thought) pair, ever: relinking revives it, linking a
// linked pair writes nothing.
Status link_notebook_thought(const Vault& vault, std::string_view notebook_id, std::string_view thought_id);
// The thought's own state is not checked, so a deleted thought can be unlinked.
Status unlink_notebook_thought(const Vault& vault, std::string_view notebook_id, std::string_view thought_id);

// The notebook in full (deleted or not), linked thoughts cut for the pages.
Result<NotebookDetail> get_notebook(const Vault& vault, std::string_view id);

// One live note, read through the vault's read path.
Result<Note> get_note(const Vault& vault, std::string_view id);

// A new note last on its level, its title trimmed, with its first revision.
Result<Note> add_note(const Vault& vault, std::string_view notebook_id, const std::optional<std::string>& parent_id,
                      std::string_view title);

// What a save changes; an absent text keeps the stored one. Texts are stored
// exactly as sent.
struct NotePatch {
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<int64_t> expected_rev;  // absent: no check
};

// `settle` is set when the editor lets go of the note: the current text then
// becomes a revision whenever it differs from the latest one, even when this
// save changed nothing. Without it an edit by the same actor within two
// minutes of the latest revision adds none.
Result<Note> save_note(const Vault& vault, std::string_view id, const NotePatch& patch, bool settle);

// Puts the note, with everything inside it, under `parent_id` (none: the top
// level) at `index` among that level's other notes, clamped to the level; the
// level is renumbered and the level it left is not. Gives every live note of
// the notebook in sibling order.
Result<std::vector<Note>> move_note(const Vault& vault, std::string_view id,
                                    const std::optional<std::string>& parent_id, int64_t index);

// Keeps the note's text as a revision, lifts its children into its place in
// their order, and marks it deleted; the row keeps its parent and position so
// a restore can put it back.
Status delete_note(const Vault& vault, std::string_view id);

}  // namespace mor
