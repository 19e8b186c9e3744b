#include "core/services/stream/filter_counts.h"

#include <array>

#include "core/services/stream/stream_sql.h"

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

std::string counting_sql(LevelFilter level) {
  std::string columns;
  for (const StreamFilter& value : counted_values())
    columns += (columns.empty() ? "" : ", ") + ("COALESCE(SUM(" + stream_filter_sql(value).value_or("0") + "), 0)");
  std::string sql = "SELECT " + columns +
                    " FROM entries e WHERE e.context_id = ?1 AND e.deleted_at IS NULL AND e.moved_to IS NULL";
  if (level == LevelFilter::Top) sql += " AND " + std::string(kTopLevelSql) + " AND NOT " + std::string(kIsAnswerSql);
  return sql;
}

}  // namespace

Result<LevelCounts> count_filter_values(sql::Connection& conn, std::string_view context_id, LevelFilter level) {
  static const std::string all = counting_sql(LevelFilter::All);
  static const std::string top = counting_sql(LevelFilter::Top);
  MOR_ASSIGN(auto stmt, conn.cached(level == LevelFilter::Top ? top : all));
  stmt.bind(1, context_id);
  MOR_ASSIGN(bool row, stmt.step());
  LevelCounts c;
  if (!row) return c;
  int64_t* fields[] = {&c.questions_open, &c.questions_in_progress, &c.questions_answered,
                       &c.actions_open,   &c.actions_completed,     &c.insights,
                       &c.facts,          &c.stray_open,            &c.stray_considered};
  for (int i = 0; i < 9; ++i) {
    MOR_ASSIGN(*fields[i], stmt.integer(i));
  }
  return c;
}

Result<FilterCounts> stream_filter_counts(sql::Connection& conn, std::string_view context_id, int64_t notebooks) {
  FilterCounts counts;
  MOR_ASSIGN(counts.all, count_filter_values(conn, context_id, LevelFilter::All));
  MOR_ASSIGN(counts.top, count_filter_values(conn, context_id, LevelFilter::Top));
  counts.notebooks = notebooks;
  return counts;
}

Result<int64_t> count_thoughts_in_notebooks(sql::Connection& conn, std::string_view context_id) {
  MOR_ASSIGN(auto stmt, conn.cached(
                            "SELECT COUNT(DISTINCT t.thought_id) FROM exploration_thought_links t "
                            "JOIN explorations x ON x.id = t.exploration_id AND x.deleted_at IS NULL "
                            "JOIN entries e ON e.id = t.thought_id AND e.context_id = ?1 AND e.deleted_at IS NULL "
                            "AND e.moved_to IS NULL WHERE t.deleted_at IS NULL"));
  stmt.bind(1, context_id);
  MOR_ASSIGN(bool row, stmt.step());
  return row ? stmt.integer(0) : Result<int64_t>(0);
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
