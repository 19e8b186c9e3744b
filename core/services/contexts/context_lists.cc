#include "core/services/contexts/context_lists.h"

#include "core/base/json.h"
#include "core/vault/read_indexes.h"

namespace mor {

namespace {

// The counts read only index entries; a last checkpoint is the first entry of its index.
std::string summary_select(bool ri) {
  const std::string kinds = index_clause(ri, "read_entries_by_kind");
  const std::string checkpoints = index_clause(ri, "read_checkpoints_live");
  return R"(
SELECT
c.id, c.parent_id, p.title, c.title, c.finished, c.next_action, c.current_state, c.last_active_at, c.created_at,
(SELECT COUNT(*) FROM entries e)" + kinds + R"( WHERE e.context_id = c.id AND e.deleted_at IS NULL AND e.kind = 'question' AND e.state = 'open' AND e.moved_to IS NULL),
(SELECT COUNT(*) FROM entries e)" + kinds + R"( WHERE e.context_id = c.id AND e.deleted_at IS NULL AND e.kind = 'action' AND e.state = 'open' AND e.moved_to IS NULL),
(SELECT COUNT(*) FROM contexts ch WHERE ch.parent_id = c.id AND ch.deleted_at IS NULL),
(SELECT k.note FROM checkpoints k)" + checkpoints + R"( WHERE k.context_id = c.id AND k.deleted_at IS NULL ORDER BY k.created_at DESC, k.rid DESC LIMIT 1),
(SELECT k.created_at FROM checkpoints k)" + checkpoints + R"( WHERE k.context_id = c.id AND k.deleted_at IS NULL ORDER BY k.created_at DESC, k.rid DESC LIMIT 1),
(SELECT substr(e.body, 1, 200) FROM entries e WHERE e.context_id = c.id AND e.deleted_at IS NULL ORDER BY e.created_at DESC, e.id DESC LIMIT 1),
c.folder_id, c.archived_at, c.description
FROM contexts c LEFT JOIN contexts p ON p.id = c.parent_id AND p.deleted_at IS NULL AND p.archived_at IS NULL
WHERE c.deleted_at IS NULL)";
}

Result<ContextSummary> summary_from_row(const sql::Statement& row) {
  ContextSummary s;
  MOR_ASSIGN(s.id, row.text(0));
  MOR_ASSIGN(s.parent_id, row.optional_text(1));
  MOR_ASSIGN(s.parent_title, row.optional_text(2));
  MOR_ASSIGN(s.title, row.text(3));
  MOR_ASSIGN(s.finished, finished_from_row(row, 4));
  MOR_ASSIGN(s.next_action, row.text(5));
  MOR_ASSIGN(s.current_state, row.text(6));
  MOR_ASSIGN(s.last_active_at, row.integer(7));
  MOR_ASSIGN(s.created_at, row.integer(8));
  MOR_ASSIGN(s.open_questions, row.integer(9));
  MOR_ASSIGN(s.open_actions, row.integer(10));
  MOR_ASSIGN(s.child_count, row.integer(11));
  MOR_ASSIGN(s.last_checkpoint_note, row.optional_text(12));
  MOR_ASSIGN(s.last_checkpoint_at, row.optional_integer(13));
  MOR_ASSIGN(s.last_note, row.optional_text(14));
  MOR_ASSIGN(s.folder_id, row.optional_text(15));
  MOR_ASSIGN(s.archived_at, row.optional_integer(16));
  MOR_ASSIGN(s.description, row.text(17));
  return s;
}

std::string_view finished_condition(std::optional<bool> finished) {
  if (!finished) return "AND c.archived_at IS NULL";
  return *finished ? "AND c.archived_at IS NULL AND c.finished IS NOT NULL"
                   : "AND c.archived_at IS NULL AND c.finished IS NULL";
}

}  // namespace

std::string context_summary_sql(std::string_view condition, bool read_indexes) {
  return summary_select(read_indexes) + " " + std::string(condition) + " ORDER BY c.last_active_at DESC, c.rid DESC";
}

Result<std::vector<ContextSummary>> query_context_summaries(sql::Connection& conn, std::string_view condition,
                                                            const std::optional<std::string>& param) {
  MOR_ASSIGN(auto stmt, conn.cached(context_summary_sql(condition, conn.has_read_indexes())));
  // A parameter count that does not match is SQLite's own error, reported by the first step.
  if (param) stmt.bind(1, *param);
  std::vector<ContextSummary> out;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return out;
    MOR_ASSIGN(ContextSummary s, summary_from_row(stmt));
    out.push_back(std::move(s));
  }
}

Result<std::vector<ContextSummary>> list_context_summaries(const Vault& vault, std::optional<bool> finished) {
  return with_reader(*vault.shared,
                     [&](sql::Connection& conn) { return query_context_summaries(conn, finished_condition(finished)); });
}

Result<std::vector<ContextSummary>> context_summaries_of(const Vault& vault, const std::vector<std::string>& ids) {
  if (ids.empty()) return std::vector<ContextSummary>{};
  // One parameter whatever the number of ids: the list goes in as a JSON array text.
  std::string id_array = dump_compact(Json(ids));
  return with_reader(*vault.shared, [&](sql::Connection& conn) {
    return query_context_summaries(conn, "AND c.archived_at IS NULL AND c.id IN (SELECT value FROM json_each(?1))",
                                   id_array);
  });
}

}  // namespace mor
