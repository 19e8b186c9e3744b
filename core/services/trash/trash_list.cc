/*
 * Builds the "Recently deleted" list and finds the latest deleted thought of one context. list_on
 * runs one query for each kind through collect, which appends to a shared vector, then sorts the
 * whole by time. The queries leave out rows that come back with something else, so a line stands
 * for one restore. The order of the collect calls matters, because the final sort is stable and
 * takes the order on equal times from it.
 */
#include <algorithm>

#include <fmt/format.h>

#include "core/base/text.h"
#include "core/services/thoughts/thread_walk.h"
#include "core/services/trash/trash.h"

namespace mor {

namespace {

constexpr size_t kLabelChars = 100;

// Runs one query and turns each row into a line with `make`.
template <class Make>
Status collect(sql::Connection& conn, std::string_view sql, std::vector<TrashItem>& out, Make&& make) {
  // Lines are appended after those already in `out`; a failed step or a failed `make` ends the run
  // with that error.
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return {};
    MOR_ASSIGN(TrashItem item, make(stmt));
    out.push_back(std::move(item));
  }
}

// Each kind is cut at 200 lines in SQL, before the kinds are joined.
constexpr std::string_view kContextsSql =
    "SELECT id, title, deleted_at FROM contexts WHERE deleted_at IS NOT NULL ORDER BY deleted_at DESC LIMIT 200";
// A thought deleted with the thought above it is folded into that one; thoughts of a deleted context come back with it.
constexpr std::string_view kEntriesSql =
    "SELECT e.id, e.context_id, e.body, e.deleted_at FROM entries e JOIN contexts c ON c.id = e.context_id "
    "WHERE e.deleted_at IS NOT NULL AND c.deleted_at IS NULL "
    "AND NOT EXISTS (SELECT 1 FROM entries p WHERE p.id = e.parent_id AND p.deleted_at = e.deleted_at) "
    "ORDER BY e.deleted_at DESC LIMIT 200";
// Folding needs an equal triage_state as well as an equal time, the same rule capture_group_ids
// walks by, so the subtasks counted in a label are the ones left out here.
constexpr std::string_view kCapturesSql =
    "SELECT k.id, k.body, k.deleted_at FROM captures k WHERE k.deleted_at IS NOT NULL "
    "AND NOT EXISTS (SELECT 1 FROM captures p WHERE p.id = k.parent_id AND p.deleted_at = k.deleted_at "
    "AND p.triage_state = k.triage_state) "
    "ORDER BY k.deleted_at DESC, k.position LIMIT 200";
constexpr std::string_view kNotebooksSql =
    "SELECT id, title, deleted_at FROM explorations WHERE deleted_at IS NOT NULL ORDER BY deleted_at DESC LIMIT 200";
// Notes of a deleted notebook are left out: restore_note refuses them until the notebook is back.
constexpr std::string_view kNotesSql =
    "SELECT n.id, n.title, n.body, n.deleted_at FROM exploration_notes n "
    "JOIN explorations x ON x.id = n.exploration_id AND x.deleted_at IS NULL "
    "WHERE n.deleted_at IS NOT NULL ORDER BY n.deleted_at DESC LIMIT 200";
// Folds like kEntriesSql, but for one context; rid decides between equal times, so the later
// stored thought wins.
constexpr std::string_view kLatestEntrySql =
    "SELECT e.id, e.context_id, e.body, e.deleted_at FROM entries e JOIN contexts c ON c.id = e.context_id "
    "WHERE e.context_id = ?1 AND e.deleted_at IS NOT NULL AND c.deleted_at IS NULL "
    "AND NOT EXISTS (SELECT 1 FROM entries p WHERE p.id = e.parent_id AND p.deleted_at = e.deleted_at) "
    "ORDER BY e.deleted_at DESC, e.rid DESC LIMIT 1";

// Reads the columns by position: id, context_id, body, deleted_at. kEntriesSql and kLatestEntrySql
// both select them in this order and must stay in step.
Result<TrashItem> entry_line(const sql::Statement& row) {
  TrashItem item{EntityType::Entry};
  MOR_ASSIGN(item.id, row.text(0));
  MOR_ASSIGN(item.context_id, row.optional_text(1));
  MOR_ASSIGN(std::string body, row.text(2));
  item.label = preview_line(body, kLabelChars);
  MOR_ASSIGN(item.deleted_at, row.integer(3));
  return item;
}

// The title counts only when it has more than white space, then the body; a note with neither
// still gets a readable label.
std::string note_label(std::string_view title, std::string_view body) {
  if (!trim_white_space(title).empty()) return preview_line(title, kLabelChars);
  if (!trim_white_space(body).empty()) return preview_line(body, kLabelChars);
  return "Untitled note";
}

// The group includes the item itself, so a group of 3 gives " (+2 subtasks)" and 2 gives " (+1
// subtask)". The early return also keeps an empty group from wrapping the unsigned subtraction.
std::string subtask_suffix(size_t group_size) {
  if (group_size < 2) return {};
  size_t n = group_size - 1;
  return fmt::format(" (+{} subtask{})", n, n == 1 ? "" : "s");
}

Result<std::vector<TrashItem>> list_on(sql::Connection& conn) {
  std::vector<TrashItem> items;
  MOR_TRY(collect(conn, kContextsSql, items, [](const sql::Statement& row) -> Result<TrashItem> {
    TrashItem item{EntityType::Context};
    MOR_ASSIGN(item.id, row.text(0));
    MOR_ASSIGN(item.label, row.text(1));
    item.context_id = item.id;
    MOR_ASSIGN(item.deleted_at, row.integer(2));
    return item;
  }));
  MOR_TRY(collect(conn, kEntriesSql, items, entry_line));

  // Marks where the captures begin, so the loop below touches their labels and not those of
  // contexts or thoughts.
  size_t first_capture = items.size();
  MOR_TRY(collect(conn, kCapturesSql, items, [](const sql::Statement& row) -> Result<TrashItem> {
    TrashItem item{EntityType::Capture};
    MOR_ASSIGN(item.id, row.text(0));
    MOR_ASSIGN(std::string body, row.text(1));
    item.label = body.empty() ? "Voice capture" : preview_line(body, kLabelChars);
    MOR_ASSIGN(item.deleted_at, row.integer(2));
    return item;
  }));
  // The group query runs once the capture rows are read, not while their statement steps.
  for (size_t i = first_capture; i < items.size(); ++i) {
    MOR_ASSIGN(auto group, capture_group_ids(conn, items[i].id));
    // Added after the preview was cut to kLabelChars, so a long body cannot push the count out of
    // the label.
    items[i].label += subtask_suffix(group.size());
  }

  MOR_TRY(collect(conn, kNotebooksSql, items, [](const sql::Statement& row) -> Result<TrashItem> {
    TrashItem item{EntityType::Exploration};
    MOR_ASSIGN(item.id, row.text(0));
    MOR_ASSIGN(std::string title, row.text(1));
    item.label = preview_line(title, kLabelChars);
    MOR_ASSIGN(item.deleted_at, row.integer(2));
    return item;
  }));
  MOR_TRY(collect(conn, kNotesSql, items, [](const sql::Statement& row) -> Result<TrashItem> {
    TrashItem item{EntityType::ExplorationNote};
    MOR_ASSIGN(item.id, row.text(0));
    MOR_ASSIGN(std::string title, row.text(1));
    MOR_ASSIGN(std::string body, row.text(2));
    item.label = note_label(title, body);
    MOR_ASSIGN(item.deleted_at, row.integer(3));
    return item;
  }));

  // Stable: equal times keep the kind order above.
  std::stable_sort(items.begin(), items.end(),
                   [](const TrashItem& a, const TrashItem& b) { return a.deleted_at > b.deleted_at; });
  return items;
}

}  // namespace

Result<std::vector<TrashItem>> trash_list(VaultShared& shared) {
  return with_reader(shared, [](sql::Connection& conn) { return list_on(conn); });
}

Result<std::optional<TrashItem>> entry_latest_deletion(VaultShared& shared, std::string_view context_id) {
  return with_reader(shared, [&](sql::Connection& conn) -> Result<std::optional<TrashItem>> {
    MOR_ASSIGN(auto stmt, conn.cached(kLatestEntrySql));
    stmt.bind(1, context_id);
    MOR_ASSIGN(bool row, stmt.step());
    // A context that is live but has no deleted thought, one that is deleted and one that does not
    // exist all end here, with no line and no error.
    if (!row) return std::optional<TrashItem>{};
    MOR_ASSIGN(TrashItem item, entry_line(stmt));
    return std::optional<TrashItem>(std::move(item));
  });
}

}  // namespace mor
