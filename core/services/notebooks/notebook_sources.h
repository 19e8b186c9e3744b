// What readers outside the notebook view ask about the contexts a notebook
// draws on: its linked source contexts as rows, and how many thoughts of some
// contexts changed since a change-log position.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/sql/connection.h"

namespace mor {

struct SourceContextRow {
  std::string context_id;
  std::string title;  // empty when the context row is gone
  bool archived = false;
  bool deleted = false;               // the context row is gone or deleted
  std::optional<int64_t> synced_seq;  // where the notebook was last brought up to date from it
};

// The notebook's live context links, oldest link first, each with its
// context's state. The statement binds the notebook id as ?1.
inline constexpr std::string_view kSourceContextsSql =
    "SELECT x.context_id, COALESCE(c.title, ''), COALESCE(c.archived_at IS NOT NULL, 0), "
    "c.id IS NULL OR c.deleted_at IS NOT NULL, x.synced_seq "
    "FROM exploration_contexts x LEFT JOIN contexts c ON c.id = x.context_id "
    "WHERE x.exploration_id = ?1 AND x.deleted_at IS NULL ORDER BY x.created_at, x.id";

// Steps `stmt` (kSourceContextsSql) once: the next row, or none at the end.
Result<std::optional<SourceContextRow>> next_source_context_row(sql::Statement& stmt);
// Every row of kSourceContextsSql for the notebook.
Result<std::vector<SourceContextRow>> source_context_rows(sql::Connection& conn, std::string_view notebook_id);

// The thoughts of each context with a change-log entry after `seq`, each
// counted once per context; the counts are summed, so a context listed twice
// counts twice. An empty list gives 0.
Result<int64_t> count_changed_thoughts_since(sql::Connection& conn, const std::vector<std::string>& context_ids,
                                             int64_t seq);

}  // namespace mor
