// The conditions on a thought row `e` that decide what a stream shows, shared
// by the page reads, the filters and their counts.
#pragma once

#include <string_view>

namespace mor {

// No parent, or a parent that is not a live thought of the same context: a
// thought whose parent was deleted stands at the top again.
inline constexpr std::string_view kTopLevelSql =
    "(e.parent_id IS NULL OR NOT EXISTS (SELECT 1 FROM entries p WHERE p.id = e.parent_id AND p.deleted_at IS NULL "
    "AND p.context_id = e.context_id))";

// It answers a live question of its own context: shown under the question, never as a root.
inline constexpr std::string_view kIsAnswerSql =
    "EXISTS (SELECT 1 FROM links a INDEXED BY links_from JOIN entries q ON q.id = a.to_id "
    "AND q.deleted_at IS NULL AND q.context_id = e.context_id "
    "WHERE a.from_type = 'entry' AND a.from_id = e.id AND a.relation = 'answers' AND a.to_type = 'entry' "
    "AND a.deleted_at IS NULL)";

// Linked to at least one live notebook by a live link.
inline constexpr std::string_view kInNotebookSql =
    "EXISTS (SELECT 1 FROM exploration_thought_links t INDEXED BY exploration_thought_links_by_thought "
    "JOIN explorations x ON x.id = t.exploration_id AND x.deleted_at IS NULL "
    "WHERE t.thought_id = e.id AND t.deleted_at IS NULL)";

}  // namespace mor
