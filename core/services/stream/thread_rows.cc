#include "core/services/stream/thread_rows.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "core/base/json.h"
#include "core/base/json_text_array.h"
#include "core/services/thoughts/highlight.h"
#include "core/vault/read_indexes.h"

namespace mor {

namespace {

// Each seed's live row, and whether a live child or an answer lies below it,
// in the seeds' order; the seed's own context is compared by the caller.
Result<std::vector<bool>> read_seed_rows(sql::Connection& conn, const std::vector<ThreadSeed>& seeds,
                                         std::vector<std::vector<Entry>>& threads) {
  auto make = [](bool ri) {
    return "SELECT " + std::string(kQualifiedEntryColumns) +
           ", j.key, EXISTS (SELECT 1 FROM entries c WHERE c.parent_id = j.value AND c.deleted_at IS NULL), "
           "EXISTS (SELECT 1 FROM links l" + index_clause(ri, "read_answers_to", "links_to") +
           " WHERE l.to_type = 'entry' AND l.to_id = j.value AND l.relation = 'answers' AND l.from_type = 'entry' "
           "AND l.deleted_at IS NULL) FROM json_each(?1) j LEFT JOIN entries e ON e.id = j.value "
           "AND e.deleted_at IS NULL";
  };
  static const std::string with = make(true), without = make(false);
  std::vector<std::string> ids;
  ids.reserve(seeds.size());
  for (const ThreadSeed& s : seeds) ids.push_back(s.id);
  MOR_ASSIGN(auto stmt, conn.cached(conn.has_read_indexes() ? with : without));
  stmt.bind(1, json_text_array(ids));
  const int k_column = sqlite3_column_count(stmt.raw()) - 3;
  std::vector<bool> below(seeds.size(), false);
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(int64_t k, stmt.integer(k_column));
    const auto at = static_cast<size_t>(k);
    MOR_ASSIGN(bool child, stmt.flag(k_column + 1));
    MOR_ASSIGN(bool answer, stmt.flag(k_column + 2));
    below.at(at) = child || answer;
    if (stmt.is_null(0)) continue;
    MOR_ASSIGN(Entry e, entry_from_row(stmt));
    if (e.context_id == seeds[at].context_id) threads[at].push_back(std::move(e));
  }
  stmt.reset();
  return below;
}

// The whole threads of the seeds that have something below them, each into its own list.
Status read_below(sql::Connection& conn, const std::vector<ThreadSeed>& seeds, const std::vector<bool>& below,
                  std::vector<std::vector<Entry>>& threads) {
  Json pairs = Json::array();
  for (size_t k = 0; k < seeds.size(); ++k)
    if (below[k]) pairs.push_back(Json::array({seeds[k].id, k}));
  if (pairs.empty()) return {};
  // The walk keeps (seed, thought, its rowid) only, so a child found by its
  // parent is read back by rowid; the seeds' own rows are already read and
  // start with none. Each seed's context is compared on the rows, and each
  // thread is ordered once it is read.
  auto make = [](bool ri) {
    return "WITH RECURSIVE sub(k, id, rid) AS (SELECT value ->> 1, value ->> 0, NULL FROM json_each(?1) "
           "UNION SELECT sub.k, e.id, e.rowid FROM sub CROSS JOIN entries e ON e.parent_id = sub.id "
           "AND e.deleted_at IS NULL "
           "UNION SELECT sub.k, l.from_id, (SELECT a.rowid FROM entries a WHERE a.id = l.from_id) "
           "FROM sub CROSS JOIN links l" + index_clause(ri, "read_answers_to", "links_to") +
           " ON l.to_type = 'entry' AND l.to_id = sub.id AND l.relation = 'answers' AND l.from_type = 'entry' "
           "AND l.deleted_at IS NULL) SELECT " + std::string(kQualifiedEntryColumns) +
           ", sub.k FROM sub CROSS JOIN entries e ON e.rowid = sub.rid WHERE e.deleted_at IS NULL";
  };
  static const std::string with = make(true), without = make(false);
  MOR_ASSIGN(auto stmt, conn.cached(conn.has_read_indexes() ? with : without));
  stmt.bind(1, dump_compact(pairs));
  const int k_column = sqlite3_column_count(stmt.raw()) - 1;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(int64_t k, stmt.integer(k_column));
    const auto at = static_cast<size_t>(k);
    MOR_ASSIGN(std::string id, stmt.text(0));
    MOR_ASSIGN(std::string context, stmt.text(1));
    // A seed reached again from below is its own row, read already.
    if (context != seeds.at(at).context_id || id == seeds[at].id) continue;
    MOR_ASSIGN(Entry e, entry_from_row(stmt));
    threads[at].push_back(std::move(e));
  }
  stmt.reset();
  for (size_t k = 0; k < seeds.size(); ++k)
    if (below[k])
      std::sort(threads[k].begin(), threads[k].end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.created_at, a.id) < std::tie(b.created_at, b.id);
      });
  return {};
}

// Each listed thought's notebooks onto its copies in by_id.
Status attach_listed_notebooks(sql::Connection& conn, std::string_view id_list,
                               const std::unordered_map<std::string_view, std::vector<Entry*>>& by_id) {
  MOR_ASSIGN(auto stmt, conn.cached(
                            "SELECT t.thought_id, x.id, x.title, (SELECT count(*) FROM exploration_notes n "
                            "WHERE n.exploration_id = x.id AND n.deleted_at IS NULL) "
                            "FROM json_each(?1) j CROSS JOIN exploration_thought_links t "
                            "INDEXED BY exploration_thought_links_by_thought ON t.thought_id = j.value "
                            "AND t.deleted_at IS NULL "
                            "JOIN explorations x ON x.id = t.exploration_id AND x.deleted_at IS NULL "
                            "ORDER BY x.created_at, x.id"));
  stmt.bind(1, id_list);
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return {};
    MOR_ASSIGN(std::string thought, stmt.text(0));
    EntryNotebookRef ref;
    MOR_ASSIGN(ref.id, stmt.text(1));
    MOR_ASSIGN(ref.title, stmt.text(2));
    MOR_ASSIGN(ref.notes, stmt.integer(3));
    if (auto it = by_id.find(thought); it != by_id.end())
      for (Entry* e : it->second) e->explorations.push_back(ref);
  }
}

}  // namespace

Result<std::vector<std::vector<Entry>>> read_thread_thoughts(sql::Connection& conn,
                                                             const std::vector<ThreadSeed>& seeds) {
  std::vector<std::vector<Entry>> threads(seeds.size());
  if (seeds.empty()) return threads;
  MOR_ASSIGN(std::vector<bool> below, read_seed_rows(conn, seeds, threads));
  MOR_TRY(read_below(conn, seeds, below, threads));
  return threads;
}

Result<std::vector<std::vector<Entry>>> read_thread_rows(sql::Connection& conn, const std::vector<ThreadSeed>& seeds) {
  MOR_ASSIGN(auto threads, read_thread_thoughts(conn, seeds));
  std::vector<std::string> ids;
  std::vector<Entry*> all;
  for (auto& thread : threads)
    for (Entry& e : thread) {
      ids.push_back(e.id);
      all.push_back(&e);
    }
  MOR_ASSIGN(HighlightsByEntry highlights, load_highlights(conn, ids));
  for (Entry* e : all)
    if (auto it = highlights.find(e->id); it != highlights.end()) e->highlights = it->second;
  MOR_TRY(attach_thought_notebooks(conn, all));
  return threads;
}

Status attach_thought_notebooks(sql::Connection& conn, const std::vector<Entry*>& entries) {
  if (entries.empty()) return {};
  std::vector<std::string> ids;
  std::unordered_map<std::string_view, std::vector<Entry*>> by_id;
  for (Entry* e : entries) {
    auto& copies = by_id[e->id];
    if (copies.empty()) ids.push_back(e->id);
    copies.push_back(e);
  }
  return attach_listed_notebooks(conn, json_text_array(ids), by_id);
}

Status attach_listed_marks(sql::Connection& conn, std::string_view id_list, std::vector<Entry>& thoughts) {
  if (thoughts.empty()) return {};
  MOR_ASSIGN(HighlightsByEntry highlights, load_listed_highlights(conn, id_list));
  std::unordered_map<std::string_view, std::vector<Entry*>> by_id;
  by_id.reserve(thoughts.size());
  for (Entry& e : thoughts) {
    if (auto it = highlights.find(e.id); it != highlights.end()) e.highlights = std::move(it->second);
    by_id[e.id].push_back(&e);
  }
  return attach_listed_notebooks(conn, id_list, by_id);
}

}  // namespace mor
