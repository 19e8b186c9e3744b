// Moving a note with its subtree, and deleting a note so that the notes inside
// it take its place.
#include <algorithm>

#include "core/services/notebooks/note_writes.h"
#include "core/services/notebooks/notebook_operations.h"
#include "core/services/notebooks/place_note.h"

namespace mor {

namespace {

// How many notes a move walks up from its new parent before it calls the
// notebook's nesting a loop.
constexpr int kMaxAncestors = 10'000;

// Refuses a new parent that is the note itself or inside it, or that belongs
// to another notebook.
Status check_new_parent(sql::Connection& conn, const Note& note, const std::string& parent_id) {
  // Walks from the new parent up to the top level. Moving b under g, where g is in b1 and b1 in b,
  // visits g, b1 and then b, and is refused there.
  std::string p = parent_id;
  for (int visited = 1;; ++visited) {
    if (p == note.id) return fail(CoreError::invalid("a note cannot be moved inside itself"));
    MOR_ASSIGN(Note q, load_note(conn, p));
    if (q.exploration_id != note.exploration_id) return fail(CoreError::invalid("a note stays in its own notebook"));
    // Stops a loop among the ancestors that does not contain the moved note; the id check above
    // would never end such a walk.
    if (visited > kMaxAncestors) return fail(CoreError::invalid("the notes of this notebook are nested in a loop"));
    if (!q.parent_id) return {};
    p = std::move(*q.parent_id);
  }
}

// Gives notes.size() when the id is absent, so the result must be checked before it is used to
// erase.
size_t index_of(const std::vector<Note>& notes, std::string_view id) {
  auto it = std::find_if(notes.begin(), notes.end(), [&](const Note& n) { return n.id == id; });
  return static_cast<size_t>(it - notes.begin());
}

}  // namespace

Result<std::vector<Note>> move_note(const Vault& vault, std::string_view id,
                                    const std::optional<std::string>& parent_id, int64_t index) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<std::vector<Note>> {
    MOR_ASSIGN(Note note, load_note(tx.conn, id));
    MOR_TRY(ensure_notebook_live(tx.conn, note.exploration_id));
    if (parent_id) MOR_TRY(check_new_parent(tx.conn, note, *parent_id));

    MOR_ASSIGN(std::vector<Note> level, load_sibling_notes(tx.conn, note.exploration_id, parent_id));
    // The note leaves the level first, so index counts places among the other notes. Moving d to 2
    // in a b c d e goes through a b c e and ends as a b d c e.
    std::erase_if(level, [&](const Note& n) { return n.id == note.id; });
    // Out-of-range indexes are pulled to the ends: with four other notes, -3 becomes 0 and 10000
    // becomes 4.
    const auto at = static_cast<size_t>(std::clamp<int64_t>(index, 0, static_cast<int64_t>(level.size())));
    level.insert(level.begin() + static_cast<std::ptrdiff_t>(at), note);
    MOR_TRY(place_note(tx, parent_id, level));
    // The whole notebook is returned because siblings may have new positions and revs too.
    return list_notebook_notes(tx.conn, note.exploration_id);
  });
}

Status delete_note(const Vault& vault, std::string_view id) {
  return write_tx(vault, [&](WriteTx& tx) -> Status {
    MOR_ASSIGN(Note note, load_note(tx.conn, id));
    MOR_TRY(ensure_notebook_live(tx.conn, note.exploration_id));
    // Coalescing is off, so the last text is kept even when the previous revision is seconds old.
    MOR_TRY(record_note_revision(tx, note, false));

    MOR_ASSIGN(std::vector<Note> children, load_sibling_notes(tx.conn, note.exploration_id, note.id));
    // Without children the siblings are not renumbered. The gap this leaves is harmless to
    // appending, which goes by the largest position.
    if (!children.empty()) {
      MOR_ASSIGN(std::vector<Note> level, load_sibling_notes(tx.conn, note.exploration_id, note.parent_id));
      const size_t at = index_of(level, note.id);
      if (at < level.size()) level.erase(level.begin() + static_cast<std::ptrdiff_t>(at));
      // The children take the note's own slot in their order: deleting b2 from b1 b2 b3 with k1 k2
      // k3 inside gives b1 k1 k2 k3 b3.
      level.insert(level.begin() + static_cast<std::ptrdiff_t>(std::min(at, level.size())), children.begin(),
                   children.end());
      MOR_TRY(place_note(tx, note.parent_id, level));
    }
    // The row stays, marked as deleted. The note was taken out of the level before place_note, so
    // its stored rev is still note.rev and the SQL increment agrees with the note.rev + 1 recorded
    // below.
    MOR_ASSIGN(auto stmt, tx.conn.cached(
                              "UPDATE exploration_notes SET deleted_at = ?2, updated_at = ?2, rev = rev + 1 WHERE id = ?1"));
    stmt.bind(1, note.id).bind(2, tx.now);
    MOR_TRY(stmt.run());
    return record_change(tx, "exploration_note", note.id, "delete", note.rev + 1);
  });
}

}  // namespace mor
