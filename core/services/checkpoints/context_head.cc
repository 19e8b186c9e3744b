/*
 * Gathers the parts of a context panel into one ContextHead by running a series of queries on a
 * single connection. context_head wraps them in a read transaction; read_context_head opens none
 * itself, so its caller must hold one if the parts are to agree. The context is loaded first, so a
 * missing one ends the read before the other queries run. A failure in a later query also fails
 * the whole head, while an absent parent or resume point is just an empty optional.
 */
#include "core/services/checkpoints/context_head.h"

#include <cstdio>

#include "core/services/checkpoints/checkpoints_read.h"
#include "core/services/refs/refs_read.h"
#include "core/vault/read_indexes.h"
#include "core/vault/read_tx.h"

namespace mor {

namespace {

// Finds the newest checkpoint that is not 'auto', takes its planned action in SQL, then counts the
// thoughts created after it. With an auto checkpoint at 100 and a manual one at 50, the manual one
// is chosen and the count starts after 50.
Result<std::optional<ContextHeadResume>> read_resume(sql::Connection& conn, std::string_view id) {
  // A damaged snapshot must not keep the panel from showing: json_extract
  // fails on a text that is not JSON, and a planned action that is not a text
  // cannot be read as one, so either plans nothing. The sixth column says
  // which: 'bad' for those two, else the JSON type (NULL when absent).
  MOR_ASSIGN(auto stmt,
             conn.cached("SELECT id, context_id, kind, note, created_at, CASE WHEN NOT json_valid(snapshot) THEN 'bad' "
                         "ELSE json_type(snapshot, '$.context.next_action') END AS planned_type, "
                         "CASE WHEN json_valid(snapshot) AND json_type(snapshot, '$.context.next_action') = 'text' "
                         "THEN json_extract(snapshot, '$.context.next_action') ELSE '' END "
                         "FROM checkpoints WHERE context_id = ?1 AND deleted_at IS NULL AND kind <> 'auto' "
                         "ORDER BY created_at DESC, rid DESC LIMIT 1"));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<ContextHeadResume>{};
  ContextHeadResume r;
  MOR_ASSIGN(r.checkpoint.id, stmt.text(0));
  MOR_ASSIGN(r.checkpoint.context_id, stmt.text(1));
  MOR_ASSIGN(r.checkpoint.kind, checkpoint_kind_from_row(stmt, 2));
  MOR_ASSIGN(r.checkpoint.note, stmt.text(3));
  MOR_ASSIGN(r.checkpoint.created_at, stmt.integer(4));
  MOR_ASSIGN(std::optional<std::string> planned_type, stmt.optional_text(5));
  MOR_ASSIGN(r.planned, stmt.text(6));
  // By now planned is already empty for a wrong type; this only decides whether to say so. For
  // next_action 42 the type is 'integer' and the line is printed, while an absent key or a JSON
  // null stays silent.
  if (planned_type && *planned_type != "text" && *planned_type != "null")
    std::fprintf(stderr, "[moraine] checkpoint %s of context %s: its snapshot's planned action cannot be read; "
                 "taken as none\n", r.checkpoint.id.c_str(), r.checkpoint.context_id.c_str());

  // The comparison is strict, so a thought created in the same millisecond as the checkpoint is
  // not new.
  MOR_ASSIGN(auto count, conn.cached("SELECT COUNT(*) FROM entries" +
                                     index_clause(conn.has_read_indexes(), "read_entries_since") +
                                     " WHERE context_id = ?1 AND deleted_at IS NULL AND created_at > ?2"));
  count.bind(1, id).bind(2, r.checkpoint.created_at);
  MOR_ASSIGN(bool counted, count.step());
  if (counted) {
    MOR_ASSIGN(r.new_notes, count.integer(0));
  }
  return std::optional<ContextHeadResume>(std::move(r));
}

// UNION drops equal rows, so a link from the context to itself is listed once. The SQL checks only
// the link's own deleted_at; links whose other end is gone are left out by resolve_link_endpoints.
Result<std::vector<LinkView>> read_context_end_links(sql::Connection& conn, std::string_view id) {
  const std::string cols(kLinkColumns);
  MOR_ASSIGN(auto stmt,
             conn.cached("SELECT " + cols + " FROM links WHERE deleted_at IS NULL AND from_type = 'context' AND "
                         "from_id = ?1 UNION SELECT " + cols + " FROM links WHERE deleted_at IS NULL AND "
                         "to_type = 'context' AND to_id = ?1 ORDER BY created_at, id"));
  stmt.bind(1, id);
  MOR_ASSIGN(std::vector<Link> links, links_from_rows(stmt));
  return resolve_link_endpoints(conn, links);
}

}  // namespace

Result<ContextHead> read_context_head(sql::Connection& conn, std::string_view id) {
  ContextHead head;
  MOR_ASSIGN(head.context, load_context(conn, id));
  // An archived parent gives no row, so head.parent stays empty although head.context.parent_id
  // still names it.
  if (head.context.parent_id) {
    MOR_ASSIGN(auto rows, query_context_summaries(conn, "AND c.id = ?1 AND c.archived_at IS NULL",
                                                  head.context.parent_id));
    if (!rows.empty()) head.parent = std::move(rows.front());
  }
  MOR_ASSIGN(head.children,
             query_context_summaries(conn, "AND c.parent_id = ?1 AND c.archived_at IS NULL", std::string(id)));
  MOR_ASSIGN(head.resume, read_resume(conn, id));
  MOR_ASSIGN(head.references, list_context_refs(conn, id));
  MOR_ASSIGN(head.checkpoints, list_checkpoint_summaries(conn, id));
  MOR_ASSIGN(head.links, read_context_end_links(conn, id));
  // explorations repeats the notebooks number of the same filters object, so the two cannot differ
  // within one head.
  MOR_ASSIGN(ContextCounts counts, read_context_counts(conn, id));
  head.explorations = counts.filters.notebooks;
  head.filter_counts = counts.filters;
  head.open_questions = counts.open_questions;
  head.open_actions = counts.open_actions;
  return head;
}

Result<ContextHead> context_head(const Vault& vault, std::string_view id) {
  return with_read_tx(*vault.shared, [&](sql::Connection& conn) { return read_context_head(conn, id); });
}

}  // namespace mor
