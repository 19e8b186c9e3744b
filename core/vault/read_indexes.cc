#include "core/vault/read_indexes.h"


namespace mor {

namespace {

// Each with the reads it serves and the plan of the first of them without and with it.
// Every column a read touches is in its index, those of the WHERE clause too,
// so that each is read from the index alone.
constexpr ReadIndex kReadIndexes[] = {
    // The live, unmoved thoughts of a context by kind and state. Serves the
    // counts of the context head (one pass over these entries alone), the
    // seeds of a filtered stream's climbing set, the open counts of every
    // context summary, and the resume brief's open questions, decisions and actions.
    //   before: SEARCH e USING INDEX entries_by_context (context_id=?)  (and the row of each)
    //   after:  SEARCH e USING COVERING INDEX read_entries_by_kind (context_id=?)
    {"read_entries_by_kind",
     "CREATE INDEX IF NOT EXISTS read_entries_by_kind ON entries(context_id, kind, state, in_progress, considered, "
     "parent_id, id, deleted_at, moved_to) WHERE deleted_at IS NULL AND moved_to IS NULL"},
    // A live thought by id with its context and parent: whether a thought's
    // parent is a live thought of its own context (is it at the top?), and
    // each step up a climbing set.
    //   before: SEARCH p USING INDEX sqlite_autoindex_entries_1 (id=?)  (and the row)
    //   after:  SEARCH p USING COVERING INDEX read_entries_live (id=? AND context_id=?)
    {"read_entries_live",
     "CREATE INDEX IF NOT EXISTS read_entries_live ON entries(id, context_id, parent_id, deleted_at) "
     "WHERE deleted_at IS NULL"},
    // The live answers links from a thought: is it an answer, and to which question.
    //   before: SEARCH a USING INDEX links_from (from_type=? AND from_id=? AND relation=?)  (and the row)
    //   after:  SEARCH a USING COVERING INDEX read_answers_from (from_id=? AND relation=? AND from_type=? AND to_type=?)
    {"read_answers_from",
     "CREATE INDEX IF NOT EXISTS read_answers_from ON links(from_id, relation, from_type, to_type, to_id, deleted_at) "
     "WHERE relation = 'answers' AND deleted_at IS NULL"},
    // The live answers links to a thought: the answers in a thread.
    //   before: SEARCH l USING INDEX links_to (to_type=? AND to_id=? AND relation=?)  (and the row)
    //   after:  SEARCH l USING COVERING INDEX read_answers_to (to_id=? AND relation=? AND to_type=? AND from_type=?)
    {"read_answers_to",
     "CREATE INDEX IF NOT EXISTS read_answers_to ON links(to_id, relation, to_type, from_type, from_id, deleted_at) "
     "WHERE relation = 'answers' AND deleted_at IS NULL"},
    // A thought's live notebook links: is it in a notebook.
    //   before: SEARCH t USING INDEX exploration_thought_links_by_thought (thought_id=?)  (and the row)
    //   after:  SEARCH t USING COVERING INDEX read_thought_notebooks (thought_id=?)
    {"read_thought_notebooks",
     "CREATE INDEX IF NOT EXISTS read_thought_notebooks ON exploration_thought_links(thought_id, exploration_id, "
     "deleted_at) WHERE deleted_at IS NULL"},
    // A live notebook by id: is the notebook of that link still there.
    //   before: SEARCH x USING INDEX sqlite_autoindex_explorations_1 (id=?)  (and the row)
    //   after:  SEARCH x USING COVERING INDEX read_live_notebooks (id=?)
    {"read_live_notebooks",
     "CREATE INDEX IF NOT EXISTS read_live_notebooks ON explorations(id, deleted_at) WHERE deleted_at IS NULL"},
    // A context's live checkpoints newest first (created_at, then rid, both
    // descending): a summary's last checkpoint and the head's "where you left off".
    //   before: SEARCH k USING INDEX checkpoints_by_context (context_id=?); USE TEMP B-TREE FOR RIGHT PART OF ORDER BY
    //   after:  SEARCH k USING INDEX read_checkpoints_live (context_id=?)
    {"read_checkpoints_live",
     "CREATE INDEX IF NOT EXISTS read_checkpoints_live ON checkpoints(context_id, created_at) WHERE deleted_at IS NULL"},
    // The Archive's tasks in their order (triaged_at descending, then
    // position, then rid descending): the index read backwards.
    //   before: SCAN c; USE TEMP B-TREE FOR ORDER BY
    //   after:  SCAN c USING INDEX read_dismissed_captures
    {"read_dismissed_captures",
     "CREATE INDEX IF NOT EXISTS read_dismissed_captures ON captures(triaged_at, position DESC) "
     "WHERE triage_state = 'dismissed' AND deleted_at IS NULL"},
    // Work intervals by their end: the totals of a few days read the intervals
    // that end in them or later and the open ones, not every one started before.
    //   before: SEARCH i USING INDEX work_intervals_started (started_at<?)
    //   after:  SEARCH i USING INDEX read_intervals_by_end (ended_at>?) and (ended_at=NULL)
    {"read_intervals_by_end",
     "CREATE INDEX IF NOT EXISTS read_intervals_by_end ON work_intervals(ended_at, started_at)"},
    // Every note of a notebook, deleted ones too: the contexts of a notebook's
    // note sources, read for each notebook a Knowledge search hit lies in.
    //   before: SCAN n; SEARCH s USING INDEX exploration_note_sources_by_note (note_id=?)
    //   after:  SEARCH n USING COVERING INDEX read_notes_by_notebook (exploration_id=?); SEARCH s …
    {"read_notes_by_notebook",
     "CREATE INDEX IF NOT EXISTS read_notes_by_notebook ON exploration_notes(exploration_id, id)"},
    // The open questions and actions, live and not moved, and no other
    // thought: the open counts of a list of every context in one pass.
    //   before: SCAN e USING COVERING INDEX read_entries_by_kind  (every live thought)
    //   after:  SCAN e USING COVERING INDEX read_open_marks  (only those it counts)
    {"read_open_marks",
     "CREATE INDEX IF NOT EXISTS read_open_marks ON entries(context_id, kind, state, deleted_at, moved_to) "
     "WHERE kind IN ('question', 'action') AND state = 'open' AND deleted_at IS NULL AND moved_to IS NULL"},
    // A context's live thoughts by time with the column their condition names:
    // the head's count of thoughts since the last checkpoint, and the resume
    // brief's thoughts since it, from index entries alone (a partial index whose
    // own condition the statement repeats is not taken as covering).
    //   before: SEARCH entries USING INDEX entries_by_context_time (context_id=? AND created_at>?)  (and the row of each)
    //   after:  SEARCH entries USING COVERING INDEX read_entries_since (context_id=? AND created_at>?)
    {"read_entries_since",
     "CREATE INDEX IF NOT EXISTS read_entries_since ON entries(context_id, created_at, deleted_at) "
     "WHERE deleted_at IS NULL"},
};

}  // namespace

std::span<const ReadIndex> read_indexes() { return kReadIndexes; }

Result<std::vector<std::string>> missing_read_indexes(sql::Connection& conn) {
  std::vector<std::string> missing;
  MOR_ASSIGN(auto stmt, conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1"));
  for (const ReadIndex& index : kReadIndexes) {
    stmt.reset();
    stmt.bind(1, index.name);
    MOR_ASSIGN(bool there, stmt.step());
    if (!there) missing.emplace_back(index.name);
  }
  return missing;
}

Status create_read_indexes(sql::Connection& writer) {
  MOR_ASSIGN(auto missing, missing_read_indexes(writer));
  if (missing.empty()) return {};
  MOR_ASSIGN(auto tx, sql::Transaction::begin(writer, "BEGIN IMMEDIATE"));
  for (const ReadIndex& index : kReadIndexes) MOR_TRY(writer.exec(index.sql));
  return tx.commit();
}

std::string index_clause(bool read_indexes, std::string_view read_index, std::string_view otherwise) {
  if (read_indexes) return " INDEXED BY " + std::string(read_index);
  return otherwise.empty() ? std::string() : " INDEXED BY " + std::string(otherwise);
}

Status note_read_indexes(VaultShared& shared) {
  MOR_ASSIGN(auto missing, missing_read_indexes(shared.writer));
  shared.writer.set_read_indexes(missing.empty());
  if (shared.reader) shared.reader->set_read_indexes(missing.empty());
  return {};
}

Status build_read_indexes(VaultShared& shared) {
  {
    std::lock_guard lock(shared.writer_mutex);
    if (shared.closing.load() || shared.writer.has_read_indexes()) return {};
    MOR_TRY(create_read_indexes(shared.writer));
    shared.writer.set_read_indexes(true);
  }
  if (shared.reader) {
    std::lock_guard lock(shared.reader_mutex);
    shared.reader->set_read_indexes(true);
  }
  return {};
}

}  // namespace mor
