/*
 * Serves the live revisions and index counts a search needs, from a copy shared through the slot's
 * chunk matrix holder while it still fits, else from the database. The caller takes
 * told_index_writes before its read transaction begins and hands that number to held_notes, which
 * reads the last recorded change and compares both with the copy. tell_index_writes moves the
 * counter on, so copies dated earlier stop matching.
 */
#include "core/services/knowledge_search/held_notes.h"

#include <mutex>

#include "core/services/knowledge_search/chunk_matrix.h"

namespace mor {

namespace {

Result<std::unordered_map<std::string, int64_t>> revisions(sql::Connection& conn, std::string_view sql) {
  std::unordered_map<std::string, int64_t> out;
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return out;
    MOR_ASSIGN(std::string id, stmt.text(0));
    MOR_ASSIGN(int64_t rev, stmt.integer(1));
    out.emplace(std::move(id), rev);
  }
}

}  // namespace

Result<int64_t> last_recorded_change(sql::Connection& conn) {
  MOR_ASSIGN(auto st, conn.cached("SELECT COALESCE(MAX(seq), 0) FROM change_log"));
  MOR_ASSIGN(bool row, st.step());
  return row ? st.integer(0) : Result<int64_t>(0);
}

Result<LiveRevisions> read_live_revisions(sql::Connection& conn) {
  LiveRevisions r;
  MOR_ASSIGN(r.notes, revisions(conn, "SELECT id, rev FROM exploration_notes WHERE deleted_at IS NULL"));
  MOR_ASSIGN(r.notebooks, revisions(conn, "SELECT id, rev FROM explorations WHERE deleted_at IS NULL "
                                          "AND destination = 'knowledge'"));
  return r;
}

uint64_t told_index_writes(EmbedderSlot& slot) { return chunk_matrix_holder(slot)->index_writes.load(); }

void tell_index_writes(EmbedderSlot& slot) { ++chunk_matrix_holder(slot)->index_writes; }

Result<std::shared_ptr<const HeldNotes>> held_notes(EmbedderSlot& slot, sql::Connection& conn,
                                                    std::string_view model_id, uint64_t writes_before) {
  auto holder = chunk_matrix_holder(slot);
  MOR_ASSIGN(int64_t change, last_recorded_change(conn));
  {
    std::lock_guard lock(holder->notes_lock);
    const auto& held = holder->notes;
    // The count is checked against the copy and against the slot as it is now: with copy and
    // caller both at 4, a write told since makes the slot 5, and the copy is passed over.
    if (held && held->last_change == change && held->index_writes == writes_before &&
        writes_before == holder->index_writes.load() && held->model_id == model_id)
      return held;
  }
  auto fresh = std::make_shared<HeldNotes>();
  fresh->last_change = change;
  fresh->index_writes = writes_before;
  fresh->model_id = std::string(model_id);
  // Read without notes_lock, so searches do not wait on each other's queries; two callers may both
  // read, and the later store wins.
  MOR_ASSIGN(fresh->live, read_live_revisions(conn));
  MOR_ASSIGN(fresh->counts, knowledge_index_counts(conn, model_id));
  // Kept only while no write was told since the read began: a read older than a told write is never kept.
  std::lock_guard lock(holder->notes_lock);
  if (writes_before == holder->index_writes.load()) holder->notes = fresh;
  return std::shared_ptr<const HeldNotes>(std::move(fresh));
}

}  // namespace mor
