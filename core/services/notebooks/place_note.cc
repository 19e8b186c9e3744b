/*
 * Renumbers one level of a note tree by walking the wanted order and updating the notes that are
 * out of place, so repeating the call with freshly loaded notes writes nothing.
 */
#include "core/services/notebooks/place_note.h"

namespace mor {

Status place_note(WriteTx& tx, const std::optional<std::string>& parent_id, const std::vector<Note>& notes) {
  for (size_t i = 0; i < notes.size(); ++i) {
    const Note& note = notes[i];
    auto index = static_cast<int64_t>(i);
    if (note.position == index && note.parent_id == parent_id) continue;
    MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE exploration_notes SET parent_id = ?2, position = ?3, updated_at = ?4, "
                                         "rev = rev + 1 WHERE id = ?1"));
    stmt.bind(1, note.id).bind(2, parent_id).bind(3, index).bind(4, tx.now);
    MOR_TRY(stmt.run());
    // The UPDATE raises the stored rev while the log gets the loaded rev plus one, so `notes` must
    // have been read in this same transaction for the two to agree.
    MOR_TRY(record_change(tx, "exploration_note", note.id, "put", note.rev + 1));
  }
  return {};
}

}  // namespace mor
