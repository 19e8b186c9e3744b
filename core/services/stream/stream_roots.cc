#include "core/services/stream/stream_roots.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

#include "core/services/stream/climbing_roots.h"
#include "core/services/stream/stream_sql.h"
#include "core/vault/read_indexes.h"

namespace mor {

namespace {

bool usable(std::string_view comparison) {
  return comparison == "<" || comparison == ">" || comparison == "<=" || comparison == ">=";
}

// The rows a value names, one SELECT a value so that each finds its rows by the
// kinds and states it names (an OR of them would read the whole context).
std::string matching_rows(const std::vector<std::string>& parts, bool ri) {
  std::string out;
  for (const std::string& part : parts)
    out += (out.empty() ? "" : " UNION ") + std::string("SELECT e.id, e.parent_id FROM entries e") +
           index_clause(ri, "read_entries_by_kind") +
           " WHERE e.context_id = ?1 AND e.deleted_at IS NULL AND e.moved_to IS NULL AND " + part;
  return out;
}

// The thoughts a climbing predicate reaches, each with its parent: every live,
// unmoved thought of the context that matches, then the live parents (same
// context) and the live questions of the context that members answer, again
// and again. Each member is a live thought of the context, so each step
// looks up only the thought it reaches; each starts from the member just
// reached (CROSS JOIN keeps that order; the planner would otherwise walk
// every link for each member).
std::string climbing_set(const std::vector<std::string>& parts, bool ri) {
  return "WITH RECURSIVE up(id, parent_id) AS (" + matching_rows(parts, ri) +
         " UNION SELECT p.id, p.parent_id FROM up CROSS JOIN entries p" + index_clause(ri, "read_entries_live") +
         " ON p.id = up.parent_id AND p.deleted_at IS NULL AND p.context_id = ?1 "
         "UNION SELECT q.id, q.parent_id FROM up CROSS JOIN links a" +
         index_clause(ri, "read_answers_from", "links_from") +
         " ON a.from_type = 'entry' AND a.from_id = up.id AND a.relation = 'answers' AND a.to_type = 'entry' "
         "AND a.deleted_at IS NULL" + (ri ? " CROSS" : "") + " JOIN entries q" + index_clause(ri, "read_entries_live") +
         " ON q.id = a.to_id AND q.deleted_at IS NULL AND q.context_id = ?1) ";
}

// Every matching root in ascending order: the members of the climbing set
// and the thoughts the values at the top name themselves, kept where they are roots.
std::string filtered_roots_sql(const StreamFilter& filter, bool ri, bool ranged) {
  const StreamSql& s = stream_sql(ri);
  const ThoughtFacts facts{s.in_notebook, s.is_answer};
  std::vector<std::string> direct, climbing;
  if (filter.levels == LevelFilter::Top) {
    StreamFilter own = filter;
    own.notebooks = false;
    direct = stream_filter_parts(own, facts);
    if (filter.notebooks) climbing.push_back(s.in_notebook);
  } else {
    climbing = stream_filter_parts(filter, facts);
  }
  std::string with, members;
  if (!climbing.empty()) {
    with = climbing_set(climbing, ri);
    members = "SELECT id, parent_id FROM up";
  }
  if (!direct.empty()) members += (members.empty() ? "" : " UNION ") + matching_rows(direct, ri);
  // Whether a member is at the top is asked of its parent before its own row is read: most members are not.
  const std::string member_at_top = "(m.parent_id IS NULL OR NOT EXISTS (SELECT 1 FROM entries p" +
                                    index_clause(ri, "read_entries_live") +
                                    " WHERE p.id = m.parent_id AND p.deleted_at IS NULL AND p.context_id = ?1))";
  std::string sql = with + "SELECT e.created_at, e.id FROM (" + members + ") AS m CROSS JOIN entries e" +
                    index_clause(ri, "read_entries_live") + " ON e.id = m.id WHERE " + member_at_top +
                    " AND e.context_id = ?1 AND e.deleted_at IS NULL AND NOT " + s.is_answer;
  if (ranged) sql += " AND e.created_at >= ?2 AND e.created_at < ?3";
  return sql + " ORDER BY e.created_at, e.id";
}

Result<std::vector<StreamPosition>> positions(sql::Statement& stmt) {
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

class PlainRoots : public StreamRoots {
 public:
  PlainRoots(sql::Connection& conn, std::string_view context_id, const std::optional<RootRange>& range)
      : conn_(conn), context_id_(context_id), range_(range) {}

  Result<std::vector<StreamPosition>> take(const std::optional<RootBound>& bound, bool descending,
                                           int64_t limit) override {
    const StreamSql& s = stream_sql(conn_.has_read_indexes());
    MOR_ASSIGN(auto stmt, query("SELECT " + std::string(kQualifiedEntryColumns) + ", " + s.has_below, bound,
                                descending, limit));
    const int below_column = sqlite3_column_count(stmt.raw()) - 1;
    std::vector<StreamPosition> roots;
    for (;;) {
      MOR_ASSIGN(bool row, stmt.step());
      if (!row) return roots;
      RootRow root;
      MOR_ASSIGN(root.row, entry_from_row(stmt));
      MOR_ASSIGN(root.below, stmt.flag(below_column));
      roots.push_back(StreamPosition{root.row.created_at, root.row.id});
      rows_.push_back(std::move(root));
    }
  }

  Result<bool> any(const RootBound& bound) override {
    MOR_ASSIGN(auto stmt, query("SELECT e.created_at, e.id", bound, bound.comparison.starts_with("<"), 1));
    MOR_ASSIGN(std::vector<StreamPosition> found, positions(stmt));
    return !found.empty();
  }

  std::vector<RootRow> take_rows() override { return std::exchange(rows_, {}); }

 private:
  // The roots beyond the bound, nearest first, with the columns asked for.
  Result<sql::Statement> query(const std::string& select, const std::optional<RootBound>& bound, bool descending,
                               int64_t limit) {
    if (bound && !usable(bound->comparison)) return fail(CoreError::invalid("bad comparison"));
    const StreamSql& s = stream_sql(conn_.has_read_indexes());
    const char* dir = descending ? "DESC" : "ASC";
    std::string sql = select + " FROM entries e INDEXED BY entries_by_context_time WHERE "
                      "e.context_id = ?1 AND e.deleted_at IS NULL AND " +
                      s.top_level + " AND NOT " + s.is_answer;
    if (bound) sql += " AND (e.created_at, e.id) " + std::string(bound->comparison) + " (?2, ?3)";
    if (range_) sql += " AND e.created_at >= ?5 AND e.created_at < ?6";
    sql += std::string(" ORDER BY e.created_at ") + dir + ", e.id " + dir + " LIMIT ?4";
    MOR_ASSIGN(auto stmt, conn_.cached(sql));
    stmt.bind(1, context_id_).bind(4, limit);
    if (bound) stmt.bind(2, bound->position.created_at).bind(3, bound->position.id);
    if (range_) stmt.bind(5, range_->from).bind(6, range_->before);
    return stmt;
  }

  sql::Connection& conn_;
  std::string_view context_id_;
  std::optional<RootRange> range_;
  std::vector<RootRow> rows_;
};

bool beyond(const StreamPosition& p, const RootBound& b) {
  const auto a = std::tie(p.created_at, p.id);
  const auto at = std::tie(b.position.created_at, b.position.id);
  if (b.comparison == "<") return a < at;
  if (b.comparison == "<=") return a <= at;
  if (b.comparison == ">") return a > at;
  return a >= at;
}

// The roots held in order; a bound is found by binary search.
class ListedRoots : public StreamRoots {
 public:
  explicit ListedRoots(std::vector<StreamPosition> all) : all_(std::move(all)) {}

  Result<std::vector<StreamPosition>> take(const std::optional<RootBound>& bound, bool descending,
                                           int64_t limit) override {
    if (bound && !usable(bound->comparison)) return fail(CoreError::invalid("bad comparison"));
    // The roots beyond a bound are a run at one end of the list: its first (ascending) or last (descending) ones.
    auto first = all_.begin(), last = all_.end();
    if (bound) {
      auto split = std::partition_point(all_.begin(), all_.end(), [&](const StreamPosition& p) {
        return bound->comparison.starts_with("<") ? beyond(p, *bound) : !beyond(p, *bound);
      });
      (bound->comparison.starts_with("<") ? last : first) = split;
    }
    std::vector<StreamPosition> out;
    const auto n = static_cast<std::ptrdiff_t>(std::min<int64_t>(std::max<int64_t>(limit, 0), last - first));
    if (descending) out.assign(std::make_reverse_iterator(last), std::make_reverse_iterator(last) + n);
    else out.assign(first, first + n);
    return out;
  }

 private:
  std::vector<StreamPosition> all_;
};

}  // namespace

Result<bool> StreamRoots::any(const RootBound& bound) {
  MOR_ASSIGN(auto rows, take(bound, bound.comparison.starts_with("<"), 1));
  return !rows.empty();
}

std::unique_ptr<StreamRoots> plain_stream_roots(sql::Connection& conn, std::string_view context_id,
                                                const std::optional<RootRange>& range) {
  return std::make_unique<PlainRoots>(conn, context_id, range);
}

Result<std::unique_ptr<StreamRoots>> filtered_stream_roots(sql::Connection& conn, std::string_view context_id,
                                                           const StreamFilter& filter,
                                                           const std::optional<RootRange>& range) {
  MOR_ASSIGN(bool in_memory, climbs_in_memory(conn, context_id, filter));
  if (in_memory) {
    MOR_ASSIGN(std::vector<StreamPosition> all, climbed_roots(conn, context_id, filter, range));
    return std::unique_ptr<StreamRoots>(std::make_unique<ListedRoots>(std::move(all)));
  }
  MOR_ASSIGN(auto stmt, conn.cached(filtered_roots_sql(filter, conn.has_read_indexes(), range.has_value())));
  stmt.bind(1, context_id);
  if (range) stmt.bind(2, range->from).bind(3, range->before);
  MOR_ASSIGN(std::vector<StreamPosition> all, positions(stmt));
  return std::unique_ptr<StreamRoots>(std::make_unique<ListedRoots>(std::move(all)));
}

}  // namespace mor
