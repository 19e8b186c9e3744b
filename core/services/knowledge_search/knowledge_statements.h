// The statements of Knowledge search. Match texts and model ids are always
// bound, never written into them.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/services/knowledge/section_test.h"

namespace mor {

// The notes the index counts as sections, so that the rare-term rule and the
// index's pending count agree on what a note with text is.
inline constexpr std::string_view kVisibleNotesSql =
    "SELECT n.id, n.exploration_id " MOR_KNOWLEDGE_NOTES "WHERE " MOR_SECTION_TEST;

// The visible notes one quoted term matches: ?1 the term.
inline constexpr std::string_view kTermNotesSql =
    "SELECT n.id, n.exploration_id FROM exploration_notes_fts "
    "JOIN exploration_notes n ON n.rid = exploration_notes_fts.rowid "
    "JOIN explorations x ON x.id = n.exploration_id AND x.deleted_at IS NULL AND x.destination = 'knowledge' "
    "WHERE exploration_notes_fts MATCH ?1 AND n.deleted_at IS NULL LIMIT 5000";

// Every note row the match text finds with its BM25 weight, title weighted 4
// to the body's 1: ?1 the match text. Only the full-text index is read.
inline constexpr std::string_view kNoteWeightsSql =
    "SELECT rowid, bm25(exploration_notes_fts, 4.0, 1.0) FROM exploration_notes_fts "
    "WHERE exploration_notes_fts MATCH ?1";
// The live note of a notebook in Knowledge behind one full-text row: ?1 its rowid.
inline constexpr std::string_view kNoteOfRowSql =
    "SELECT n.id, n.exploration_id FROM exploration_notes n "
    "JOIN explorations x ON x.id = n.exploration_id AND x.deleted_at IS NULL AND x.destination = 'knowledge' "
    "WHERE n.rid = ?1 AND n.deleted_at IS NULL";
// The snippets of the rows named: ?1 the match text, ?2 a JSON array of rowids, ?3 and ?4 the least and the
// greatest of them, a range the index itself keeps to. The plus keeps the rowids a filter: looked up one at a
// time, each would run the whole match again (a prefix term merges its every entry).
inline constexpr std::string_view kNoteSnippetsSql =
    "SELECT rowid, snippet(exploration_notes_fts, -1, '«', '»', '…', 16) FROM exploration_notes_fts "
    "WHERE exploration_notes_fts MATCH ?1 AND rowid BETWEEN ?3 AND ?4 AND +rowid IN (SELECT value FROM json_each(?2))";
// The note rows read for one ranked list.
inline constexpr int64_t kNoteRowsRead = 300;

// Notebook titles ranked by words: ?1 the match text, ?2 the rows read.
inline constexpr std::string_view kTitleRowsSql =
    "SELECT x.id, snippet(explorations_fts, -1, '«', '»', '…', 12) FROM explorations_fts "
    "JOIN explorations x ON x.rid = explorations_fts.rowid "
    "WHERE explorations_fts MATCH ?1 AND x.deleted_at IS NULL AND x.destination = 'knowledge' "
    "ORDER BY bm25(explorations_fts) LIMIT ?2";
inline constexpr int64_t kTitleRowsRead = 150;

// Every stored vector of model ?1 with ?2 floats made from the live revisions of a note and its notebook.
inline constexpr std::string_view kChunkVectorsSql =
    "SELECT k.note_id, k.notebook_id, k.ordinal, k.vector FROM knowledge_chunks k "
    "JOIN exploration_notes n ON n.id = k.note_id AND n.deleted_at IS NULL AND n.rev = k.note_rev "
    "JOIN explorations x ON x.id = k.notebook_id AND x.deleted_at IS NULL AND x.destination = 'knowledge' "
    "AND x.rev = k.notebook_rev "
    "WHERE k.model_id = ?1 AND k.dims = ?2";

}  // namespace mor
