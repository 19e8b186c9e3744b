/*
 * Loads the context first, so a missing one fails before its parent or references are queried.
 */
#include "core/services/resume_brief.h"

#include "core/services/refs_read.h"

namespace mor {

Result<ResumeBrief> build_resume_brief(const Vault& vault, std::string_view context_id) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) -> Result<ResumeBrief> {
    ResumeBrief brief;
    MOR_ASSIGN(brief.context, load_context(conn, context_id));
    if (brief.context.parent_id) {
      MOR_ASSIGN(auto rows,
                 query_context_summaries(conn, "AND c.id = ?1 AND c.archived_at IS NULL", brief.context.parent_id));
      // An archived parent yields no row here: the brief still succeeds, with parent unset, while
      // a query error fails the whole brief.
      if (!rows.empty()) brief.parent = std::move(rows.front());
    }
    MOR_ASSIGN(brief.references, list_context_refs(conn, context_id));
    return brief;
  });
}

}  // namespace mor
