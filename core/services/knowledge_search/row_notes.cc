/*
 * Numbers the notes of a chunk matrix by first appearance and marks the rows made from the live
 * revisions of both note and notebook. One pass does this, looking each id up at most once; the
 * slot's holder keeps the result under its lock until the matrix version or the held notes change.
 */
#include "core/services/knowledge_search/row_notes.h"

#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace mor {

namespace {

std::optional<int64_t> revision_of(const std::unordered_map<std::string, int64_t>& revisions, const std::string& id) {
  auto it = revisions.find(id);
  return it == revisions.end() ? std::nullopt : std::optional<int64_t>(it->second);
}

}  // namespace

RowNotes read_row_notes(const ChunkMatrix& m, const LiveRevisions& live) {
  RowNotes out;
  out.matrix_version = m.version;
  out.note_of_row.resize(m.rows.size());
  out.current.resize(m.rows.size());
  struct Note {
    uint32_t place;
    std::optional<int64_t> rev;
  };
  // The keys are views into m.rows, so the matrix must stay unchanged during the pass.
  std::unordered_map<std::string_view, Note> notes;
  std::unordered_map<std::string_view, std::optional<int64_t>> notebooks;
  for (size_t r = 0; r < m.rows.size(); ++r) {
    const ChunkMatrix::Row& row = m.rows[r];
    auto [note, fresh] = notes.try_emplace(row.note_id);
    if (fresh) {
      note->second = {static_cast<uint32_t>(out.row_of_note.size()), revision_of(live.notes, row.note_id)};
      // Rows of notes a, a, b get places 0, 0, 1, and the first rows kept here are 0 and 2.
      out.row_of_note.push_back(static_cast<uint32_t>(r));
    }
    out.note_of_row[r] = note->second.place;
    // A note that is not live has no revision, which equals no row's, so its rows keep the 0 from
    // resize.
    if (note->second.rev != row.note_rev) continue;
    auto [notebook, first] = notebooks.try_emplace(row.notebook_id);
    if (first) notebook->second = revision_of(live.notebooks, row.notebook_id);
    out.current[r] = notebook->second == row.notebook_rev ? 1 : 0;
  }
  return out;
}

std::shared_ptr<const RowNotes> held_row_notes(EmbedderSlot& slot, const ChunkMatrix& m,
                                               const std::shared_ptr<const HeldNotes>& held) {
  auto holder = chunk_matrix_holder(slot);
  std::lock_guard lock(holder->row_notes_lock);
  const auto& kept = holder->row_notes;
  if (kept && kept->matrix_version == m.version && kept->held == held) return kept;
  auto fresh = std::make_shared<RowNotes>(read_row_notes(m, held->live));
  // The reuse test compares held by pointer; owning it here keeps a later object from getting the
  // same address.
  fresh->held = held;
  holder->row_notes = fresh;
  return fresh;
}

}  // namespace mor
