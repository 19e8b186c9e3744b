// The full-text statements of search, shared with its benchmark's floor.
// ?1 the match text, ?2 the row limit, ?3 the searched context ids as one JSON array.
#pragma once

namespace mor {

// Contexts among the ids whose texts match, best first.
inline constexpr const char* kSearchContextsSql =
    "SELECT c.id, c.title, snippet(contexts_fts, -1, '«', '»', '…', 14) "
    "FROM contexts_fts JOIN contexts c ON c.rid = contexts_fts.rowid "
    "WHERE contexts_fts MATCH ?1 AND c.id IN (SELECT value FROM json_each(?3)) "
    "ORDER BY bm25(contexts_fts, 10.0, 2.0, 2.0, 2.0, 1.0, 3.0) LIMIT ?2";
// Live thoughts of those contexts that match, best first.
inline constexpr const char* kSearchThoughtsSql =
    "SELECT e.id, e.context_id, e.kind, snippet(entries_fts, -1, '«', '»', '…', 14), "
    "e.created_at, e.state FROM entries_fts JOIN entries e ON e.rid = entries_fts.rowid "
    "WHERE entries_fts MATCH ?1 AND e.context_id IN (SELECT value FROM json_each(?3)) "
    "AND e.deleted_at IS NULL AND e.moved_to IS NULL "
    "ORDER BY bm25(entries_fts, 4.0, 1.0) LIMIT ?2";
// Live notes of live notebooks that match, best first; readability is checked after.
inline constexpr const char* kSearchNotesSql =
    "SELECT n.id, n.exploration_id, n.title, "
    "snippet(exploration_notes_fts, -1, '«', '»', '…', 14) "
    "FROM exploration_notes_fts JOIN exploration_notes n ON n.rid = exploration_notes_fts.rowid "
    "JOIN explorations x ON x.id = n.exploration_id "
    "WHERE exploration_notes_fts MATCH ?1 AND n.deleted_at IS NULL AND x.deleted_at IS NULL "
    "ORDER BY bm25(exploration_notes_fts, 4.0, 1.0) LIMIT ?2";
// Live notebooks whose title matches, best first; readability is checked after.
inline constexpr const char* kSearchNotebooksSql =
    "SELECT x.id, snippet(explorations_fts, -1, '«', '»', '…', 14) "
    "FROM explorations_fts JOIN explorations x ON x.rid = explorations_fts.rowid "
    "WHERE explorations_fts MATCH ?1 AND x.deleted_at IS NULL "
    "ORDER BY bm25(explorations_fts) LIMIT ?2";

}  // namespace mor
