#include "core/services/contexts/context_lists.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "core/base/json.h"
#include "core/vault/read_indexes.h"

namespace mor {

namespace {

// The counts read only index entries; a last checkpoint is the first entry of its index.
// `counts_apart` leaves the open counts and the child count at 0 for add_counts
// and adds the context's rid, for sort_in_list_order.
std::string summary_select(bool ri, bool counts_apart) {
  const std::string kinds = index_clause(ri, "read_entries_by_kind");
  const std::string checkpoints = index_clause(ri, "read_checkpoints_live");
  const std::string counts = counts_apart ? "0, 0, 0," : R"(
(SELECT COUNT(*) FROM entries e)" + kinds + R"( WHERE e.context_id = c.id AND e.deleted_at IS NULL AND e.kind = 'question' AND e.state = 'open' AND e.moved_to IS NULL),
(SELECT COUNT(*) FROM entries e)" + kinds + R"( WHERE e.context_id = c.id AND e.deleted_at IS NULL AND e.kind = 'action' AND e.state = 'open' AND e.moved_to IS NULL),
(SELECT COUNT(*) FROM contexts ch WHERE ch.parent_id = c.id AND ch.deleted_at IS NULL),)";
  return R"(
SELECT
c.id, c.parent_id, p.title, c.title, c.finished, c.next_action, c.current_state, c.last_active_at, c.created_at,)" +
         counts + R"(
(SELECT k.note FROM checkpoints k)" + checkpoints + R"( WHERE k.context_id = c.id AND k.deleted_at IS NULL ORDER BY k.created_at DESC, k.rid DESC LIMIT 1),
(SELECT k.created_at FROM checkpoints k)" + checkpoints + R"( WHERE k.context_id = c.id AND k.deleted_at IS NULL ORDER BY k.created_at DESC, k.rid DESC LIMIT 1),
(SELECT substr(e.body, 1, 200) FROM entries e WHERE e.context_id = c.id AND e.deleted_at IS NULL ORDER BY e.created_at DESC, e.id DESC LIMIT 1),
c.folder_id, c.archived_at, c.description)" + std::string(counts_apart ? ", c.rid" : "") + R"(
FROM contexts c LEFT JOIN contexts p ON p.id = c.parent_id AND p.deleted_at IS NULL AND p.archived_at IS NULL
WHERE c.deleted_at IS NULL)";
}

// The open questions and actions of every context that has any, from the
// index that holds only those, and the live children of every parent. For a
// list of nearly every context these two passes cost less than the lookups
// of each context's counts. The marks are counted here as they are stepped
// through: a GROUP BY of the same rows costs half as much again.
constexpr std::string_view kOpenMarksSql =
    "SELECT context_id, kind FROM entries INDEXED BY read_open_marks "
    "WHERE kind IN ('question', 'action') AND state = 'open' AND deleted_at IS NULL AND moved_to IS NULL";
constexpr std::string_view kChildCountsSql =
    "SELECT parent_id, COUNT(*) FROM contexts WHERE parent_id IS NOT NULL AND deleted_at IS NULL GROUP BY parent_id";

Status add_counts(sql::Connection& conn, std::vector<ContextSummary>& rows) {
  std::unordered_map<std::string_view, ContextSummary*> by_id;
  by_id.reserve(rows.size());
  for (ContextSummary& s : rows) by_id.emplace(s.id, &s);
  MOR_ASSIGN(auto marks, conn.cached(kOpenMarksSql));
  // The index keeps a context's marks together, so each run of them looks
  // its context up once; the id is kept, since a view ends with its step.
  std::optional<std::string> run_id;
  ContextSummary* run = nullptr;
  for (;;) {
    MOR_ASSIGN(bool row, marks.step());
    if (!row) break;
    // Both NOT NULL in a STRICT table; the statement gives only these two kinds.
    MOR_ASSIGN(std::string_view context, marks.strict_text_view(0));
    if (!run_id || context != *run_id) {
      run_id.emplace(context);
      auto it = by_id.find(context);
      run = it == by_id.end() ? nullptr : it->second;
    }
    if (run == nullptr) continue;
    MOR_ASSIGN(std::string_view kind, marks.strict_text_view(1));
    ++(kind == "question" ? run->open_questions : run->open_actions);
  }
  MOR_ASSIGN(auto children, conn.cached(kChildCountsSql));
  for (;;) {
    MOR_ASSIGN(bool row, children.step());
    if (!row) return {};
    MOR_ASSIGN(std::string_view parent, children.strict_text_view(0));  // the statement's rows have one
    auto it = by_id.find(parent);
    if (it == by_id.end()) continue;
    MOR_ASSIGN(it->second->child_count, children.integer(1));
  }
}

Result<ContextSummary> summary_from_row(const sql::Statement& row) {
  ContextSummary s;
  MOR_ASSIGN(s.id, row.text(0));
  MOR_ASSIGN(s.parent_id, row.optional_text(1));
  MOR_ASSIGN(s.parent_title, row.optional_text(2));
  MOR_ASSIGN(s.title, row.text(3));
  MOR_ASSIGN(s.finished, finished_from_row(row, 4));
  MOR_ASSIGN(s.next_action, row.text(5));
  MOR_ASSIGN(s.current_state, row.text(6));
  MOR_ASSIGN(s.last_active_at, row.integer(7));
  MOR_ASSIGN(s.created_at, row.integer(8));
  MOR_ASSIGN(s.open_questions, row.integer(9));
  MOR_ASSIGN(s.open_actions, row.integer(10));
  MOR_ASSIGN(s.child_count, row.integer(11));
  MOR_ASSIGN(s.last_checkpoint_note, row.optional_text(12));
  MOR_ASSIGN(s.last_checkpoint_at, row.optional_integer(13));
  MOR_ASSIGN(s.last_note, row.optional_text(14));
  MOR_ASSIGN(s.folder_id, row.optional_text(15));
  MOR_ASSIGN(s.archived_at, row.optional_integer(16));
  MOR_ASSIGN(s.description, row.text(17));
  return s;
}

std::string_view finished_condition(std::optional<bool> finished) {
  if (!finished) return "AND c.archived_at IS NULL";
  return *finished ? "AND c.archived_at IS NULL AND c.finished IS NOT NULL"
                   : "AND c.archived_at IS NULL AND c.finished IS NULL";
}

constexpr int64_t kCountsApartFromContexts = 100;
constexpr int kSummaryColumns = 18;  // those summary_from_row reads
constexpr std::string_view kListOrder = " ORDER BY c.last_active_at DESC, c.rid DESC";

// `expected` rows are made room for at once; with `rids`, the rid each row
// has after its summary's columns goes there.
Result<std::vector<ContextSummary>> read_summaries(sql::Connection& conn, const std::string& sql,
                                                   const std::optional<std::string>& param, size_t expected = 0,
                                                   std::vector<int64_t>* rids = nullptr) {
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  // A parameter count that does not match is SQLite's own error, reported by the first step.
  if (param) stmt.bind(1, *param);
  std::vector<ContextSummary> out;
  out.reserve(expected);
  if (rids) rids->reserve(expected);
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return out;
    MOR_ASSIGN(ContextSummary s, summary_from_row(stmt));
    out.push_back(std::move(s));
    if (rids) {
      MOR_ASSIGN(int64_t rid, stmt.integer(kSummaryColumns));
      rids->push_back(rid);
    }
  }
}

// kListOrder done here, by the same keys: a sort in SQLite carries every
// column of every row through its sorter, the last notes too.
void sort_in_list_order(std::vector<ContextSummary>& rows, const std::vector<int64_t>& rids) {
  std::vector<size_t> order(rows.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (rows[a].last_active_at != rows[b].last_active_at) return rows[a].last_active_at > rows[b].last_active_at;
    return rids[a] > rids[b];
  });
  std::vector<ContextSummary> sorted;
  sorted.reserve(rows.size());
  for (size_t at : order) sorted.push_back(std::move(rows[at]));
  rows = std::move(sorted);
}

// A list of every unfinished context among many takes its counts from the
// passes of add_counts: those read each open mark once, where the lookups of
// each context read the same marks and seek twice more for every context. The
// finished ones may be few, a small vault gains nothing, and without the read
// indexes there is no index of the open marks alone. Gives how many contexts
// the vault holds (tombstones too: a bound of the list), or none for the lookups.
Result<std::optional<size_t>> counts_apart(sql::Connection& conn, std::optional<bool> finished) {
  if (!conn.has_read_indexes() || finished == true) return std::nullopt;
  MOR_ASSIGN(int64_t contexts, conn.query_int("SELECT COUNT(*) FROM contexts"));
  if (contexts < kCountsApartFromContexts) return std::nullopt;
  return static_cast<size_t>(contexts);
}

}  // namespace

std::string context_summary_sql(std::string_view condition, bool read_indexes) {
  return summary_select(read_indexes, false) + " " + std::string(condition) + std::string(kListOrder);
}

Result<std::vector<ContextSummary>> query_context_summaries(sql::Connection& conn, std::string_view condition,
                                                            const std::optional<std::string>& param) {
  return read_summaries(conn, context_summary_sql(condition, conn.has_read_indexes()), param);
}

Result<std::vector<ContextSummary>> list_context_summaries(const Vault& vault, std::optional<bool> finished) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) -> Result<std::vector<ContextSummary>> {
    MOR_ASSIGN(auto contexts, counts_apart(conn, finished));
    if (!contexts) return query_context_summaries(conn, finished_condition(finished));
    const std::string sql = summary_select(true, true) + " " + std::string(finished_condition(finished));
    std::vector<int64_t> rids;
    MOR_ASSIGN(auto rows, read_summaries(conn, sql, std::nullopt, *contexts, &rids));
    MOR_TRY(add_counts(conn, rows));  // before the sort, which moves the rows it points at
    sort_in_list_order(rows, rids);
    return rows;
  });
}

Result<std::vector<ContextSummary>> context_summaries_of(const Vault& vault, const std::vector<std::string>& ids) {
  if (ids.empty()) return std::vector<ContextSummary>{};
  // One parameter whatever the number of ids: the list goes in as a JSON array text.
  std::string id_array = dump_compact(Json(ids));
  return with_reader(*vault.shared, [&](sql::Connection& conn) {
    return query_context_summaries(conn, "AND c.archived_at IS NULL AND c.id IN (SELECT value FROM json_each(?1))",
                                   id_array);
  });
}

}  // namespace mor
