#include "core/services/stream/filter_counts.h"

#include <array>

#include "core/services/stream/stream_sql.h"
#include "core/vault/read_indexes.h"

namespace mor {

namespace {

// The nine values in the order of LevelCounts.
std::array<StreamFilter, 9> counted_values() {
  std::array<StreamFilter, 9> v{};
  v[0].questions = QuestionFilter::Open;
  v[1].questions = QuestionFilter::InProgress;
  v[2].questions = QuestionFilter::Answered;
  v[3].actions = ActionFilter::Open;
  v[4].actions = ActionFilter::Completed;
  v[5].insights = true;
  v[6].facts = true;
  v[7].stray = StrayFilter::Open;
  v[8].stray = StrayFilter::Considered;
  return v;
}

// One pass over the context's live, unmoved thoughts, read from one index:
// each row's flags are found once and the rows grouped by what the values
// test, then every value is summed over the groups at both levels. The
// answer test is made only where a count reads it (at the top and for the
// stray values), the notebook test on every row (the head counts them all).
std::string counting_sql(bool ri) {
  const StreamSql& s = stream_sql(ri);
  const std::string plain_open = "(e.kind IN ('thought', 'observation') AND e.state = 'open')";
  const std::string rows =
      "SELECT e.kind AS kind, e.state AS state, e.in_progress AS in_progress, e.considered AS considered, " +
      s.top_level + " AS top, CASE WHEN " + plain_open + " OR " + s.top_level + " THEN " + s.is_answer +
      " ELSE 0 END AS answer, " + s.in_notebook + " AS notebook, COUNT(*) AS n FROM entries e" +
      index_clause(ri, "read_entries_by_kind") +
      " WHERE e.context_id = ?1 AND e.deleted_at IS NULL AND e.moved_to IS NULL GROUP BY 1, 2, 3, 4, 5, 6, 7";
  const ThoughtFacts flags{"e.notebook", "e.answer"};
  std::string all, top;
  for (const StreamFilter& value : counted_values()) {
    const std::string p = stream_filter_sql(value, flags).value_or("0");
    all += "COALESCE(SUM(CASE WHEN " + p + " THEN e.n END), 0), ";
    top += "COALESCE(SUM(CASE WHEN (" + p + ") AND e.top AND NOT e.answer THEN e.n END), 0), ";
  }
  return "SELECT " + all + top +
         "COALESCE(SUM(CASE WHEN e.notebook THEN e.n END), 0), "
         "COALESCE(SUM(CASE WHEN e.kind = 'question' AND e.state = 'open' THEN e.n END), 0), "
         "COALESCE(SUM(CASE WHEN e.kind = 'action' AND e.state = 'open' THEN e.n END), 0) FROM (" +
         rows + ") AS e";
}

Status read_level(const sql::Statement& row, int first, LevelCounts& c) {
  int64_t* fields[] = {&c.questions_open, &c.questions_in_progress, &c.questions_answered,
                       &c.actions_open,   &c.actions_completed,     &c.insights,
                       &c.facts,          &c.stray_open,            &c.stray_considered};
  for (int i = 0; i < 9; ++i) {
    MOR_ASSIGN(*fields[i], row.integer(first + i));
  }
  return {};
}

}  // namespace

Result<ContextCounts> read_context_counts(sql::Connection& conn, std::string_view context_id) {
  static const std::string with = counting_sql(true), without = counting_sql(false);
  MOR_ASSIGN(auto stmt, conn.cached(conn.has_read_indexes() ? with : without));
  stmt.bind(1, context_id);
  MOR_ASSIGN(bool row, stmt.step());
  ContextCounts c;
  if (!row) return c;
  MOR_TRY(read_level(stmt, 0, c.filters.all));
  MOR_TRY(read_level(stmt, 9, c.filters.top));
  MOR_ASSIGN(c.filters.notebooks, stmt.integer(18));
  MOR_ASSIGN(c.open_questions, stmt.integer(19));
  MOR_ASSIGN(c.open_actions, stmt.integer(20));
  return c;
}

Result<FilterCounts> stream_filter_counts(sql::Connection& conn, std::string_view context_id, int64_t notebooks) {
  MOR_ASSIGN(ContextCounts counts, read_context_counts(conn, context_id));
  counts.filters.notebooks = notebooks;
  return counts.filters;
}

Result<int64_t> count_thoughts_in_notebooks(sql::Connection& conn, std::string_view context_id) {
  MOR_ASSIGN(ContextCounts counts, read_context_counts(conn, context_id));
  return counts.filters.notebooks;
}

Result<int64_t> count_open_of_kind(sql::Connection& conn, std::string_view context_id, std::string_view kind) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT COUNT(*) FROM entries WHERE context_id = ?1 AND kind = ?2 "
                                    "AND deleted_at IS NULL AND state = 'open' AND moved_to IS NULL"));
  stmt.bind(1, context_id).bind(2, kind);
  MOR_ASSIGN(bool row, stmt.step());
  return row ? stmt.integer(0) : Result<int64_t>(0);
}

OrderedJson level_counts_json(const LevelCounts& c) {
  OrderedJson j = OrderedJson::object();
  j["questions_open"] = c.questions_open;
  j["questions_in_progress"] = c.questions_in_progress;
  j["questions_answered"] = c.questions_answered;
  j["actions_open"] = c.actions_open;
  j["actions_completed"] = c.actions_completed;
  j["insights"] = c.insights;
  j["facts"] = c.facts;
  j["stray_open"] = c.stray_open;
  j["stray_considered"] = c.stray_considered;
  return j;
}

OrderedJson filter_counts_json(const FilterCounts& c) {
  OrderedJson j = OrderedJson::object();
  j["all"] = level_counts_json(c.all);
  j["top"] = level_counts_json(c.top);
  j["notebooks"] = c.notebooks;
  return j;
}

}  // namespace mor
