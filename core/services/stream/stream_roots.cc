#include "core/services/stream/stream_roots.h"

#include "core/services/stream/stream_sql.h"

namespace mor {

namespace {

// Each step starts from the member just reached (CROSS JOIN keeps that order; the
// planner would otherwise walk every link for each member).
// The thoughts a climbing predicate reaches: every live, unmoved thought of the
// context that matches, then the live parents (same context) and the live
// questions of the context that members answer, again and again.
std::string climbing_set(std::string_view predicate) {
  return "WITH RECURSIVE up(id) AS ("
         "SELECT e.id FROM entries e WHERE e.context_id = ?1 AND e.deleted_at IS NULL AND e.moved_to IS NULL AND (" +
         std::string(predicate) +
         ") UNION SELECT p.id FROM up CROSS JOIN entries c ON c.id = up.id "
         "CROSS JOIN entries p ON p.id = c.parent_id AND p.deleted_at IS NULL AND p.context_id = c.context_id "
         "UNION SELECT q.id FROM up CROSS JOIN links a INDEXED BY links_from ON a.from_type = 'entry' "
         "AND a.from_id = up.id "
         "AND a.relation = 'answers' AND a.to_type = 'entry' AND a.deleted_at IS NULL "
         "JOIN entries q ON q.id = a.to_id AND q.deleted_at IS NULL AND q.context_id = ?1) ";
}

struct FilterClauses {
  std::string with;    // the recursive set, when one is needed
  std::string clause;  // added to the root conditions
};

FilterClauses filter_clauses(const std::optional<StreamFilter>& filter) {
  if (!filter) return {};
  std::optional<std::string> direct, climbing;
  if (filter->levels == LevelFilter::Top) {
    StreamFilter own = *filter;
    own.notebooks = false;
    if (auto p = stream_filter_sql(own)) direct = "(e.moved_to IS NULL AND (" + *p + "))";
    if (filter->notebooks) climbing = std::string(kInNotebookSql);
  } else {
    climbing = stream_filter_sql(*filter);
  }
  FilterClauses out;
  if (climbing) out.with = climbing_set(*climbing);
  if (direct && climbing) out.clause = " AND (" + *direct + " OR e.id IN (SELECT id FROM up))";
  else if (climbing) out.clause = " AND e.id IN (SELECT id FROM up)";
  else if (direct) out.clause = " AND " + *direct;
  return out;
}

}  // namespace

Result<std::vector<StreamPosition>> select_stream_roots(sql::Connection& conn, std::string_view context_id,
                                                        const std::optional<StreamFilter>& filter,
                                                        const std::optional<RootBound>& bound, bool descending,
                                                        int64_t limit, const std::optional<RootRange>& range) {
  if (bound && bound->comparison != "<" && bound->comparison != ">" && bound->comparison != "<=" &&
      bound->comparison != ">=")
    return fail(CoreError::invalid("bad comparison"));
  const FilterClauses f = filter_clauses(filter);
  const char* dir = descending ? "DESC" : "ASC";
  std::string sql = f.with + "SELECT e.created_at, e.id FROM entries e INDEXED BY entries_by_context_time WHERE e.context_id = ?1 AND e.deleted_at IS NULL AND " +
                    std::string(kTopLevelSql) + " AND NOT " + std::string(kIsAnswerSql);
  if (bound) sql += " AND (e.created_at, e.id) " + std::string(bound->comparison) + " (?2, ?3)";
  if (range) sql += " AND e.created_at >= ?5 AND e.created_at < ?6";
  sql += f.clause + " ORDER BY e.created_at " + dir + ", e.id " + dir + " LIMIT ?4";

  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, context_id).bind(4, limit);
  if (bound) stmt.bind(2, bound->position.created_at).bind(3, bound->position.id);
  if (range) stmt.bind(5, range->from).bind(6, range->before);
  std::vector<StreamPosition> roots;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return roots;
    StreamPosition p;
    MOR_ASSIGN(p.created_at, stmt.integer(0));
    MOR_ASSIGN(p.id, stmt.text(1));
    roots.push_back(std::move(p));
  }
}

Result<bool> stream_has_more(sql::Connection& conn, std::string_view context_id,
                             const std::optional<StreamFilter>& filter, const RootBound& bound,
                             const std::optional<RootRange>& range) {
  const bool descending = bound.comparison.starts_with("<");
  MOR_ASSIGN(auto rows, select_stream_roots(conn, context_id, filter, bound, descending, 1, range));
  return !rows.empty();
}

}  // namespace mor
