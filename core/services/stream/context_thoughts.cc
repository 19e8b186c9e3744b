#include "core/services/stream/context_thoughts.h"

#include <sqlite3.h>

#include <algorithm>

#include "core/services/stream/stream_sql.h"
#include "core/vault/read_indexes.h"

namespace mor {

namespace {

// A NOT NULL INTEGER column of a STRICT table (or the row's rowid): one call.
int64_t strict_integer(const sql::Statement& stmt, int col) { return sqlite3_column_int64(stmt.raw(), col); }

ThoughtKind kind_of(std::string_view kind) {
  if (kind == "question") return ThoughtKind::Question;
  if (kind == "action") return ThoughtKind::Action;
  if (kind == "insight") return ThoughtKind::Insight;
  if (kind == "fact") return ThoughtKind::Fact;
  if (kind == "thought" || kind == "observation") return ThoughtKind::Plain;
  return ThoughtKind::Other;
}

ThoughtState state_of(std::string_view state) {
  if (state == "open") return ThoughtState::Open;
  if (state == "resolved") return ThoughtState::Resolved;
  if (state == "dropped") return ThoughtState::Dropped;
  return ThoughtState::Other;
}

// The rows from one index alone; read per thought, each also asks its two
// facts of the lookups of stream_sql.h.
std::string rows_sql(bool ri, bool set_wise) {
  std::string sql = "SELECT e.rid, e.kind, e.state, e.in_progress | (e.considered << 1), e.id, e.parent_id";
  if (!set_wise) sql += ", " + stream_sql(ri).is_answer + ", " + stream_sql(ri).in_notebook;
  return sql + " FROM entries e" + index_clause(ri, "read_entries_by_kind") +
         " WHERE e.context_id = ?1 AND e.deleted_at IS NULL AND e.moved_to IS NULL";
}

// Under this many thoughts a context's facts are looked up for each of them:
// reading the vault's answers and notebook links would cost more than the lookups.
constexpr int64_t kSetWiseFrom = 4000;

// A thought's two lookups cost about as much as stepping seven to ten link
// rows (measured on a 100,000-thought vault), so the vault's answers and
// notebook links are read whole only when they are also at most four times the
// context's thoughts; otherwise a vault of many links would make a big
// context's read grow with the vault.
constexpr int64_t kLinkRowsPerThought = 4;

// An upper bound of the link rows a set-wise read steps, found in two seeks:
// the highest rowids count deleted links and other relations too.
constexpr std::string_view kLinkRowsBoundSql =
    "SELECT coalesce((SELECT max(rowid) FROM links), 0) + "
    "coalesce((SELECT max(rowid) FROM exploration_thought_links), 0)";

// Every live answers link between thoughts; far fewer than the thoughts of a
// big context, and each found here by id instead of looked up for each thought.
constexpr std::string_view kAnswersSql =
    "SELECT a.from_id, a.to_id FROM links a INDEXED BY read_answers_from WHERE a.relation = 'answers' "
    "AND a.deleted_at IS NULL AND a.from_type = 'entry' AND a.to_type = 'entry'";

// The live notebooks, and every live link of a thought to a notebook: a link
// counts when its notebook is live, asked only of the links whose thought is
// one of the rows (a probe of the statement's own list for every link cost more).
constexpr std::string_view kLiveNotebooksSql =
    "SELECT x.id FROM explorations x INDEXED BY read_live_notebooks WHERE x.deleted_at IS NULL";
constexpr std::string_view kNotebookLinksSql =
    "SELECT t.thought_id, t.exploration_id FROM exploration_thought_links t INDEXED BY read_thought_notebooks "
    "WHERE t.deleted_at IS NULL";

std::string live_sql(bool ri) {
  return "SELECT p.rid, p.parent_id FROM entries p" + index_clause(ri, "read_entries_live") +
         " WHERE p.id = ?1 AND p.deleted_at IS NULL AND p.context_id = ?2";
}

Status read_rows(sql::Connection& conn, std::string_view context_id, bool ri, bool set_wise,
                 ContextThoughts& out) {
  static const std::string sets = rows_sql(true, true), lookups = rows_sql(true, false),
                           without = rows_sql(false, false);
  MOR_ASSIGN(auto stmt, conn.cached(set_wise ? sets : ri ? lookups : without));
  stmt.bind(1, context_id);
  for (;;) {
    MOR_ASSIGN(bool more, stmt.step());
    if (!more) break;
    ContextThought& t = out.rows.emplace_back();
    // entries is STRICT: rid, kind, state, the two flags (0 or 1) and id are never NULL.
    t.rid = strict_integer(stmt, 0);
    MOR_ASSIGN(std::string_view kind, stmt.strict_text_view(1));
    t.kind = kind_of(kind);
    MOR_ASSIGN(std::string_view state, stmt.strict_text_view(2));
    t.state = state_of(state);
    const int64_t flags = strict_integer(stmt, 3);
    t.in_progress = (flags & 1) != 0;
    t.considered = (flags & 2) != 0;
    MOR_ASSIGN(std::string_view id, stmt.strict_text_view(4));
    t.id = out.ids.keep(id);
    if (stmt.column_type(5) != SQLITE_NULL) {
      MOR_ASSIGN(std::string_view parent, stmt.text_view(5));
      t.parent_id = out.ids.keep(parent);
    }
    if (!set_wise) {
      MOR_ASSIGN(t.answer, stmt.flag(6));
      MOR_ASSIGN(t.notebook, stmt.flag(7));
    }
  }
  out.by_id.reserve(out.rows.size());
  for (size_t i = 0; i < out.rows.size(); ++i) out.by_id.add(out.rows[i].id, i);
  for (ContextThought& t : out.rows) {
    if (!t.parent_id) continue;
    if (size_t place = out.by_id.find(*t.parent_id); place != IdPlaces::kNone)
      t.parent_row = static_cast<int64_t>(place);
  }
  return {};
}

// Each link joins its thought's chain, in the order read.
void add_answer_link(ContextThoughts& out, std::string_view from, std::string_view to) {
  out.answer_links.push_back(AnswerLink{out.ids.keep(to), 0});
  const auto link = static_cast<uint32_t>(out.answer_links.size());
  size_t chain = out.answers_from.find(from);
  if (chain == IdPlaces::kNone) {
    chain = out.answer_chains.size();
    out.answer_chains.push_back({out.ids.keep(from), link, link});
    out.answers_from.add(out.answer_chains.back().from, chain);
    return;
  }
  out.answer_links[out.answer_chains[chain].last - 1].next = link;
  out.answer_chains[chain].last = link;
}

Status mark_answers(sql::Connection& conn, std::string_view context_id, ContextThoughts& out) {
  MOR_ASSIGN(auto stmt, conn.cached(kAnswersSql));
  for (;;) {
    MOR_ASSIGN(bool more, stmt.step());
    if (!more) break;
    MOR_ASSIGN(std::string_view from, stmt.strict_text_view(0));
    MOR_ASSIGN(std::string_view to, stmt.strict_text_view(1));
    add_answer_link(out, from, to);
  }
  stmt.reset();
  LiveThoughtsOf live(conn, context_id, out);
  for (const ContextThoughts::Chain& chain : out.answer_chains) {
    const size_t place = out.by_id.find(chain.from);
    if (place == IdPlaces::kNone) continue;
    ContextThought& t = out.rows[place];
    for (uint32_t at = chain.first; at != 0 && !t.answer; at = out.answer_links[at - 1].next) {
      MOR_ASSIGN(t.answer, live.contains(out.answer_links[at - 1].to));
    }
  }
  return {};
}

Status mark_notebooks(sql::Connection& conn, ContextThoughts& out) {
  IdArena names;
  IdPlaces live;
  MOR_ASSIGN(auto notebooks, conn.cached(kLiveNotebooksSql));
  for (;;) {
    MOR_ASSIGN(bool more, notebooks.step());
    if (!more) break;
    MOR_ASSIGN(std::string_view id, notebooks.strict_text_view(0));
    live.add(names.keep(id), 0);
  }
  notebooks.reset();
  MOR_ASSIGN(auto stmt, conn.cached(kNotebookLinksSql));
  for (;;) {
    MOR_ASSIGN(bool more, stmt.step());
    if (!more) return {};
    MOR_ASSIGN(std::string_view id, stmt.strict_text_view(0));
    const size_t place = out.by_id.find(id);
    if (place == IdPlaces::kNone || out.rows[place].notebook) continue;
    MOR_ASSIGN(std::string_view notebook, stmt.strict_text_view(1));
    out.rows[place].notebook = live.find(notebook) != IdPlaces::kNone;
  }
}

}  // namespace

Result<bool> reads_set_wise(sql::Connection& conn, std::string_view context_id) {
  if (!conn.has_read_indexes()) return false;
  // Enough thoughts: at least kSetWiseFrom, and a fourth of the link rows. The
  // count stops there, so a big context is not counted whole.
  MOR_ASSIGN(auto bound, conn.cached(kLinkRowsBoundSql));
  MOR_ASSIGN(bool bounded, bound.step());
  if (!bounded) return false;
  MOR_ASSIGN(int64_t link_rows, bound.integer(0));
  const int64_t enough = std::max(kSetWiseFrom, (link_rows + kLinkRowsPerThought - 1) / kLinkRowsPerThought);
  MOR_ASSIGN(auto stmt, conn.cached("SELECT count(*) FROM (SELECT 1 FROM entries e INDEXED BY read_entries_by_kind "
                                    "WHERE e.context_id = ?1 AND e.deleted_at IS NULL AND e.moved_to IS NULL "
                                    "LIMIT ?2)"));
  stmt.bind(1, context_id).bind(2, enough);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return false;
  MOR_ASSIGN(int64_t thoughts, stmt.integer(0));
  return thoughts >= enough;
}

Result<ContextThoughts> read_context_thoughts(sql::Connection& conn, std::string_view context_id, bool set_wise) {
  const bool ri = conn.has_read_indexes();
  if (set_wise && !ri) return fail(CoreError::invalid("the read indexes are not there"));
  ContextThoughts out;
  out.set_wise = set_wise;
  MOR_TRY(read_rows(conn, context_id, ri, set_wise, out));
  if (!set_wise) return out;
  MOR_TRY(mark_answers(conn, context_id, out));
  MOR_TRY(mark_notebooks(conn, out));
  return out;
}

Result<bool> LiveThoughtsOf::contains(std::string_view id) {
  if (read_.find(id) != nullptr) return true;
  MOR_ASSIGN(auto found, find(id));
  return found.has_value();
}

Result<std::optional<LiveThought>> LiveThoughtsOf::find(std::string_view id) {
  if (const ContextThought* t = read_.find(id)) {
    std::optional<std::string> parent;
    if (t->parent_id) parent.emplace(*t->parent_id);
    return std::optional<LiveThought>(LiveThought{t->rid, std::move(parent)});
  }
  std::string key(id);
  if (auto it = looked_up_.find(key); it != looked_up_.end()) return it->second;
  static const std::string with = live_sql(true), without = live_sql(false);
  MOR_ASSIGN(auto stmt, conn_.cached(conn_.has_read_indexes() ? with : without));
  stmt.bind(1, id).bind(2, context_id_);
  MOR_ASSIGN(bool row, stmt.step());
  std::optional<LiveThought> found;
  if (row) {
    found.emplace();
    MOR_ASSIGN(found->rid, stmt.integer(0));
    MOR_ASSIGN(found->parent_id, stmt.optional_text(1));
  }
  stmt.reset();
  looked_up_.emplace(std::move(key), found);
  return found;
}

bool thought_matches(QuestionFilter value, const ContextThought& t) {
  if (t.kind != ThoughtKind::Question) return false;
  switch (value) {
    case QuestionFilter::Open: return t.state == ThoughtState::Open && !t.in_progress;
    case QuestionFilter::InProgress: return t.state == ThoughtState::Open && t.in_progress;
    case QuestionFilter::Answered: return t.state == ThoughtState::Resolved;
  }
  return false;
}

bool thought_matches(ActionFilter value, const ContextThought& t) {
  if (t.kind != ThoughtKind::Action) return false;
  return t.state == (value == ActionFilter::Open ? ThoughtState::Open : ThoughtState::Resolved);
}

bool thought_matches(StrayFilter value, const ContextThought& t) {
  return t.kind == ThoughtKind::Plain && t.state == ThoughtState::Open &&
         t.considered == (value == StrayFilter::Considered) && !t.notebook && !t.answer;
}

bool is_kept_insight(const ContextThought& t) {
  return t.kind == ThoughtKind::Insight && t.state != ThoughtState::Dropped;
}

bool is_kept_fact(const ContextThought& t) { return t.kind == ThoughtKind::Fact && t.state != ThoughtState::Dropped; }

bool thought_matches(const StreamFilter& f, const ContextThought& t) {
  return (f.questions && thought_matches(*f.questions, t)) || (f.actions && thought_matches(*f.actions, t)) ||
         (f.insights && is_kept_insight(t)) || (f.facts && is_kept_fact(t)) ||
         (f.stray && thought_matches(*f.stray, t)) || (f.notebooks && t.notebook);
}

}  // namespace mor
