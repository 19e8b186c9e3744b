#include "core/services/stream/filter_counts.h"

#include <string_view>

#include "core/services/stream/context_thoughts.h"

namespace mor {

namespace {

// The filter values' predicates, each adding the thought to its count.
void add_row(const ContextThought& t, LevelCounts& c) {
  c.questions_open += thought_matches(QuestionFilter::Open, t);
  c.questions_in_progress += thought_matches(QuestionFilter::InProgress, t);
  c.questions_answered += thought_matches(QuestionFilter::Answered, t);
  c.actions_open += thought_matches(ActionFilter::Open, t);
  c.actions_completed += thought_matches(ActionFilter::Completed, t);
  c.insights += is_kept_insight(t);
  c.facts += is_kept_fact(t);
  c.stray_open += thought_matches(StrayFilter::Open, t);
  c.stray_considered += thought_matches(StrayFilter::Considered, t);
}

}  // namespace

// One pass over the context's live, unmoved thoughts, each with its facts
// read once (context_thoughts.h), every count summed here. Grouping the rows
// in SQL instead sorts them all and works the lookups out again for each key.
Result<ContextCounts> read_context_counts(sql::Connection& conn, std::string_view context_id) {
  MOR_ASSIGN(bool set_wise, reads_set_wise(conn, context_id));
  MOR_ASSIGN(ContextThoughts thoughts, read_context_thoughts(conn, context_id, set_wise));
  // At the top: no parent, or a parent that is not a live thought of the
  // context. Those the pass read are; any other is looked up once.
  LiveThoughtsOf live(conn, context_id, thoughts);
  ContextCounts c;
  for (const ContextThought& t : thoughts.rows) {
    bool top = !t.parent_id;
    if (!top && t.parent_row < 0) {
      MOR_ASSIGN(bool beneath, live.contains(*t.parent_id));
      top = !beneath;
    }
    add_row(t, c.filters.all);
    if (top && !t.answer) add_row(t, c.filters.top);
    c.filters.notebooks += t.notebook;
    c.open_questions += t.kind == ThoughtKind::Question && t.state == ThoughtState::Open;
    c.open_actions += t.kind == ThoughtKind::Action && t.state == ThoughtState::Open;
  }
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
