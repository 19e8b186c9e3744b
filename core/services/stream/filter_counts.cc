#include "core/services/stream/filter_counts.h"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/services/stream/stream_sql.h"
#include "core/vault/read_indexes.h"

namespace mor {

namespace {

// One pass over the context's live, unmoved thoughts, read from one index:
// each row's facts found once by the statement (whether it answers a question
// of the context, lies in a notebook), every count summed here. Grouping the
// rows in SQL instead sorts them all and works the lookups out again for each
// group key.
std::string rows_sql(bool ri) {
  const StreamSql& s = stream_sql(ri);
  return "SELECT e.kind, e.state, e.in_progress, e.considered, e.id, e.parent_id, " + s.is_answer + ", " +
         s.in_notebook + " FROM entries e" + index_clause(ri, "read_entries_by_kind") +
         " WHERE e.context_id = ?1 AND e.deleted_at IS NULL AND e.moved_to IS NULL";
}

// Whether a parent the pass did not read is a live thought of the context (a moved one, say).
std::string parent_sql(bool ri) {
  return "SELECT 1 FROM entries p" + index_clause(ri, "read_entries_live") +
         " WHERE p.id = ?1 AND p.deleted_at IS NULL AND p.context_id = ?2";
}

enum class Kind { Question, Action, Insight, Fact, Plain, Other };

Kind kind_of(std::string_view kind) {
  if (kind == "question") return Kind::Question;
  if (kind == "action") return Kind::Action;
  if (kind == "insight") return Kind::Insight;
  if (kind == "fact") return Kind::Fact;
  if (kind == "thought" || kind == "observation") return Kind::Plain;
  return Kind::Other;
}

struct RowFacts {
  Kind kind = Kind::Other;
  std::string state;
  bool in_progress = false;
  bool considered = false;
  bool answer = false;
  bool notebook = false;
};

// The filter values' predicates (stream_filter.cc), each adding the row to its count.
void add_row(const RowFacts& r, LevelCounts& c) {
  const bool open = r.state == "open";
  const bool resolved = r.state == "resolved";
  const bool kept = r.state != "dropped";
  c.questions_open += r.kind == Kind::Question && open && !r.in_progress;
  c.questions_in_progress += r.kind == Kind::Question && open && r.in_progress;
  c.questions_answered += r.kind == Kind::Question && resolved;
  c.actions_open += r.kind == Kind::Action && open;
  c.actions_completed += r.kind == Kind::Action && resolved;
  c.insights += r.kind == Kind::Insight && kept;
  c.facts += r.kind == Kind::Fact && kept;
  const bool stray = r.kind == Kind::Plain && open && !r.notebook && !r.answer;
  c.stray_open += stray && !r.considered;
  c.stray_considered += stray && r.considered;
}

}  // namespace

Result<ContextCounts> read_context_counts(sql::Connection& conn, std::string_view context_id) {
  const bool ri = conn.has_read_indexes();
  static const std::string with = rows_sql(true), without = rows_sql(false);
  static const std::string parent_with = parent_sql(true), parent_without = parent_sql(false);
  struct Row {
    RowFacts facts;
    std::string id;
    std::optional<std::string> parent_id;
  };
  std::vector<Row> rows;
  {
    MOR_ASSIGN(auto stmt, conn.cached(ri ? with : without));
    stmt.bind(1, context_id);
    for (;;) {
      MOR_ASSIGN(bool more, stmt.step());
      if (!more) break;
      Row& row = rows.emplace_back();
      RowFacts& r = row.facts;
      MOR_ASSIGN(std::string kind, stmt.text(0));
      r.kind = kind_of(kind);
      MOR_ASSIGN(r.state, stmt.text(1));
      MOR_ASSIGN(int64_t in_progress, stmt.integer(2));
      MOR_ASSIGN(int64_t considered, stmt.integer(3));
      MOR_ASSIGN(row.id, stmt.text(4));
      MOR_ASSIGN(row.parent_id, stmt.optional_text(5));
      MOR_ASSIGN(int64_t answer, stmt.integer(6));
      MOR_ASSIGN(int64_t notebook, stmt.integer(7));
      r.in_progress = in_progress == 1;
      r.considered = considered == 1;
      r.answer = answer != 0;
      r.notebook = notebook != 0;
    }
  }
  // At the top: no parent, or a parent that is not a live thought of the
  // context. Those the pass read are; any other is looked up once.
  std::unordered_set<std::string_view> read;
  read.reserve(rows.size());
  for (const Row& row : rows) read.insert(row.id);
  std::unordered_map<std::string_view, bool> looked_up;
  MOR_ASSIGN(auto parent, conn.cached(ri ? parent_with : parent_without));
  auto at_top = [&](const Row& row) -> Result<bool> {
    if (!row.parent_id) return true;
    if (read.contains(*row.parent_id)) return false;
    if (auto it = looked_up.find(*row.parent_id); it != looked_up.end()) return it->second;
    parent.reset();
    parent.bind(1, *row.parent_id).bind(2, context_id);
    MOR_ASSIGN(bool live, parent.step());
    looked_up.emplace(*row.parent_id, !live);
    return !live;
  };
  ContextCounts c;
  for (const Row& row : rows) {
    const RowFacts& r = row.facts;
    MOR_ASSIGN(bool top, at_top(row));
    add_row(r, c.filters.all);
    if (top && !r.answer) add_row(r, c.filters.top);
    c.filters.notebooks += r.notebook;
    c.open_questions += r.kind == Kind::Question && r.state == "open";
    c.open_actions += r.kind == Kind::Action && r.state == "open";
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
