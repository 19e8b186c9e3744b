/*
 * Reads the thoughts of one context and the answer links between them, on the connection the
 * caller passes in, so the reads see that transaction's own state. A large context can be read in
 * steps: the light outline gives ids and parents to arrange, then the whole texts are fetched for
 * just the ids needed. Any SQL error ends a read and is returned in place of a partial result.
 */
#include "core/services/mcp/context_reads.h"

#include <string>

#include "core/base/json.h"

namespace mor {

Result<int64_t> count_live_thoughts(sql::Connection& conn, std::string_view context_id) {
  static const std::string sql =
      "SELECT count(*) FROM entries e WHERE e.context_id = ?1 AND " + std::string(kLiveThoughtCondition);
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, context_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return int64_t{0};
  return stmt.integer(0);
}

// The other fields of each Entry keep their defaults, so an empty text here means "not read", not
// "blank". The rid settles the order of thoughts created at the same time.
Result<std::vector<Entry>> live_thought_outline(sql::Connection& conn, std::string_view context_id) {
  static const std::string sql = "SELECT e.id, e.parent_id FROM entries e WHERE e.context_id = ?1 AND " +
                                 std::string(kLiveThoughtCondition) + " ORDER BY e.created_at, e.rid";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, context_id);
  std::vector<Entry> outline;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    Entry& e = outline.emplace_back();
    MOR_ASSIGN(e.id, stmt.text(0));
    MOR_ASSIGN(e.parent_id, stmt.optional_text(1));
  }
  return outline;
}

// Neither the context nor deletion is checked, so the caller must pass ids it has already found to
// be readable. A repeated id gives one entry, and the map keeps no order.
Result<std::unordered_map<std::string, Entry>> thoughts_by_id(sql::Connection& conn,
                                                              const std::vector<std::string>& ids) {
  std::unordered_map<std::string, Entry> found;
  if (ids.empty()) return found;
  static const std::string sql = "SELECT " + std::string(kEntryColumns) +
                                 " FROM entries WHERE id IN (SELECT value FROM json_each(?1))";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, dump_compact(Json(ids)));
  MOR_ASSIGN(std::vector<Entry> rows, entries_from_rows(stmt));
  for (Entry& e : rows) {
    // The key is copied out first, so it does not depend on an entry that is being moved from.
    std::string id = e.id;
    found.emplace(std::move(id), std::move(e));
  }
  return found;
}

Result<std::vector<AnswerPair>> answer_pairs_of(sql::Connection& conn, std::string_view context_id) {
  // SQLite does not reorder the tables of a CROSS JOIN, so the order written here is the order
  // walked: thoughts, their links, then the answered thoughts.
  MOR_ASSIGN(auto stmt, conn.cached(
                            // From the context's live thoughts, so the links of other contexts are
                            // never walked; links with a deleted end would be passed over anyway.
                            "SELECT l.from_id, l.to_id FROM entries a "
                            "CROSS JOIN links l ON l.from_type = 'entry' AND l.from_id = a.id "
                            "AND l.relation = 'answers' AND l.deleted_at IS NULL AND l.to_type = 'entry' "
                            "CROSS JOIN entries q ON q.id = l.to_id AND q.context_id = ?1 AND q.deleted_at IS NULL "
                            "WHERE a.context_id = ?1 AND a.deleted_at IS NULL ORDER BY l.created_at, l.id"));
  stmt.bind(1, context_id);
  std::vector<AnswerPair> pairs;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    // `first` is the thought that answers and `second` the one it answers.
    AnswerPair pair;
    MOR_ASSIGN(pair.first, stmt.text(0));
    MOR_ASSIGN(pair.second, stmt.text(1));
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

}  // namespace mor
