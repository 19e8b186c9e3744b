/*
 * Gathers the ids of a whole tree of entries or captures from its top row. Entries are walked
 * level by level with two queries for each, so a parent comes out before its children; captures
 * are collected by one recursive query. For deleted trees the exact deletion time ties the rows
 * together, which keeps out children that were deleted at another moment.
 */
#include "core/services/thoughts/thread_walk.h"

#include <deque>
#include <unordered_set>

namespace mor {

namespace {

// The rows are read to the end before returning, because the walk runs the same cached statement
// again for the next parent. rid settles the order of children created at the same time.
Result<std::vector<std::string>> child_ids(sql::Connection& conn, const std::string& id, ThreadMode mode) {
  MOR_ASSIGN(auto stmt,
             conn.cached(mode.deleted_at
                             ? "SELECT id FROM entries WHERE parent_id = ?1 AND deleted_at = ?2 ORDER BY created_at, rid"
                             : "SELECT id FROM entries WHERE parent_id = ?1 AND deleted_at IS NULL "
                               "ORDER BY created_at, rid"));
  stmt.bind(1, id);
  // The live form of the query has no ?2 to bind.
  if (mode.deleted_at) stmt.bind(2, *mode.deleted_at);
  std::vector<std::string> ids;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return ids;
    MOR_ASSIGN(std::string child, stmt.text(0));
    ids.push_back(std::move(child));
  }
}

// In deleted mode the deletion time is not checked here: children were already matched on it, but
// the top entry is taken as the caller named it.
Result<int64_t> entry_rev(sql::Connection& conn, const std::string& id, ThreadMode mode) {
  MOR_ASSIGN(auto stmt, conn.cached(mode.deleted_at ? "SELECT rev FROM entries WHERE id = ?1"
                                                    : "SELECT rev FROM entries WHERE id = ?1 AND deleted_at IS NULL"));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(CoreError::db(SQLITE_DONE, "no row for entry " + id));
  return stmt.integer(0);
}

}  // namespace

Result<std::vector<ThreadEntry>> thread_entry_ids(sql::Connection& conn, std::string_view entry_id, ThreadMode mode) {
  std::deque<std::string> queue{std::string(entry_id)};
  // Guards against parents that form a loop: if a is above b and b above a, the walk would
  // otherwise never end.
  std::unordered_set<std::string> taken;
  std::vector<ThreadEntry> out;
  // With a and b beneath r, and c beneath a, the result is r, a, b, c. An entry without a row
  // fails the whole walk instead of being skipped.
  while (!queue.empty()) {
    std::string id = std::move(queue.front());
    queue.pop_front();
    if (!taken.insert(id).second) continue;
    MOR_ASSIGN(int64_t rev, entry_rev(conn, id, mode));
    MOR_ASSIGN(auto children, child_ids(conn, id, mode));
    out.push_back({id, rev});
    for (auto& child : children) queue.push_back(std::move(child));
  }
  return out;
}

Result<std::vector<std::string>> deleted_thread_ids(sql::Connection& conn, std::string_view entry_id,
                                                    int64_t deleted_at) {
  MOR_ASSIGN(auto walk, thread_entry_ids(conn, entry_id, ThreadMode::deleted(deleted_at)));
  std::vector<std::string> ids;
  ids.reserve(walk.size());
  for (auto& e : walk) ids.push_back(std::move(e.id));
  return ids;
}

Result<std::vector<std::string>> capture_group_ids(sql::Connection& conn, std::string_view capture_id) {
  // A capture that is live or unknown leaves top empty, so the result is an empty list and no
  // error. A child joins only with the same deletion time and triage state as the top: if the top
  // was deleted at 20 and a child at 15, that child is left out and the search does not go on
  // beneath it. UNION drops ids already found, which also ends a loop of parents. No order is
  // promised.
  MOR_ASSIGN(auto stmt, conn.cached(
                            "WITH RECURSIVE top(id, at, state) AS (SELECT id, deleted_at, triage_state FROM captures "
                            "WHERE id = ?1 AND deleted_at IS NOT NULL), "
                            "g(id) AS (SELECT id FROM top UNION SELECT c.id FROM captures c JOIN g ON c.parent_id = "
                            "g.id JOIN top ON c.deleted_at = top.at AND c.triage_state = top.state) "
                            "SELECT id FROM g"));
  stmt.bind(1, capture_id);
  std::vector<std::string> ids;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return ids;
    MOR_ASSIGN(std::string id, stmt.text(0));
    ids.push_back(std::move(id));
  }
}

}  // namespace mor
