/*
 * Lists the contexts a client may see from a set of ids decided by the caller. One statement
 * fetches the rows with their folder names and thought counts, and the tool turns each into a
 * summary and records its id as a subject of the call.
 */
#include "core/services/mcp/list_contexts.h"

#include "core/services/mcp/context_reads.h"

namespace mor {

// Sharing is not checked again here: any id in `shared` that exists can be returned. The order by
// id after the activity time makes the cut at the limit the same on every call, and the left join
// keeps contexts that have no folder.
Result<std::vector<ContextSummaryRow>> shared_context_rows(sql::Connection& conn, const SharedContexts& shared) {
  std::vector<ContextSummaryRow> rows;
  if (shared.ids.empty()) return rows;
  // The ids go in as one JSON array, so any number of them takes one parameter.
  static const std::string sql =
      "SELECT c.id, c.title, c.description, c.current_state, c.next_action, c.finished, c.last_active_at, f.name, "
      "(SELECT count(*) FROM entries e WHERE e.context_id = c.id AND " + std::string(kLiveThoughtCondition) +
      ") FROM contexts c LEFT JOIN folders f ON f.id = c.folder_id "
      "WHERE c.id IN (SELECT value FROM json_each(?1)) "
      "ORDER BY c.last_active_at DESC, c.id LIMIT " + std::to_string(kMaxListedContexts);
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, dump_compact(Json(shared.ids)));
  for (;;) {
    MOR_ASSIGN(bool more, stmt.step());
    if (!more) break;
    ContextSummaryRow row;
    // The column numbers follow the SELECT list above, so the two must change together.
    MOR_ASSIGN(row.id, stmt.text(0));
    MOR_ASSIGN(row.title, stmt.text(1));
    MOR_ASSIGN(row.description, stmt.text(2));
    MOR_ASSIGN(row.current_state, stmt.text(3));
    MOR_ASSIGN(row.next_action, stmt.text(4));
    MOR_ASSIGN(row.finished, finished_from_row(stmt, 5));
    MOR_ASSIGN(row.last_active_at, stmt.integer(6));
    MOR_ASSIGN(row.folder, stmt.optional_text(7));
    MOR_ASSIGN(row.thoughts, stmt.integer(8));
    rows.push_back(std::move(row));
  }
  return rows;
}

Result<ToolOutcome> tool_list_contexts(WriteTx& tx, const SharedContexts& shared) {
  MOR_ASSIGN(std::vector<ContextSummaryRow> rows, shared_context_rows(tx.conn, shared));
  // The array is there before any row is added, so a client with nothing shared gets an empty
  // list, not a missing key.
  ToolOutcome outcome{Json{{"contexts", Json::array()}}, {}};
  Json& contexts = outcome.value["contexts"];
  for (const ContextSummaryRow& row : rows) {
    contexts.push_back(context_summary_json(row));
    outcome.subjects.push_back(row.id);
  }
  return outcome;
}

}  // namespace mor
