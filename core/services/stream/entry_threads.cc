#include "core/services/stream/entry_threads.h"

#include <unordered_set>

#include "core/services/stream/stream_page.h"
#include "core/services/thoughts/highlight.h"
#include "core/services/thoughts/entry_json.h"
#include "core/services/thoughts/link_json.h"
#include "core/vault/read_indexes.h"
#include "core/vault/read_tx.h"

namespace mor {

namespace {

struct ThoughtPlace {
  std::string context_id;
  std::optional<std::string> parent_id;
  bool deleted = false;
  bool parent_here = false;  // the parent is a live thought of the same context
};

// The thought's place, with whether its parent is live in its context, in one statement.
Result<std::optional<ThoughtPlace>> place_of(sql::Connection& conn, std::string_view id) {
  auto make = [](bool ri) {
    return "SELECT e.context_id, e.parent_id, e.deleted_at IS NOT NULL, EXISTS (SELECT 1 FROM entries p" +
           index_clause(ri, "read_entries_live") +
           " WHERE p.id = e.parent_id AND p.deleted_at IS NULL AND p.context_id = e.context_id) "
           "FROM entries e WHERE e.id = ?1";
  };
  static const std::string with = make(true), without = make(false);
  MOR_ASSIGN(auto stmt, conn.cached(conn.has_read_indexes() ? with : without));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<ThoughtPlace>{};
  ThoughtPlace p;
  MOR_ASSIGN(p.context_id, stmt.text(0));
  MOR_ASSIGN(p.parent_id, stmt.optional_text(1));
  MOR_ASSIGN(p.deleted, stmt.flag(2));
  MOR_ASSIGN(p.parent_here, stmt.flag(3));
  return std::optional<ThoughtPlace>(std::move(p));
}

// The live question of the context that the thought answers, if any.
Result<std::optional<std::string>> answered_question(sql::Connection& conn, std::string_view id,
                                                     std::string_view context_id) {
  auto make = [](bool ri) {
    return "SELECT q.id FROM links a" + index_clause(ri, "read_answers_from", "links_from") + (ri ? " CROSS" : "") +
           " JOIN entries q" + index_clause(ri, "read_entries_live") +
           " ON q.id = a.to_id AND q.deleted_at IS NULL AND q.context_id = ?2 WHERE a.from_type = 'entry' "
           "AND a.from_id = ?1 AND a.relation = 'answers' AND a.to_type = 'entry' AND a.deleted_at IS NULL LIMIT 1";
  };
  static const std::string with = make(true), without = make(false);
  MOR_ASSIGN(auto stmt, conn.cached(conn.has_read_indexes() ? with : without));
  stmt.bind(1, id).bind(2, context_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<std::string>{};
  return stmt.optional_text(0);
}

// The threads of all the roots in one recursive query, each root's own
// thoughts in its own context by created_at then id, as load_threads reads one.
Result<std::vector<std::vector<Entry>>> load_root_threads(sql::Connection& conn, const std::vector<ThreadRoot>& roots) {
  std::vector<std::vector<Entry>> threads(roots.size());
  if (roots.empty()) return threads;
  auto make = [](bool ri) {
    return "WITH RECURSIVE sub(k, ctx, id) AS (SELECT key, value ->> 1, value ->> 0 FROM json_each(?1) "
           "UNION SELECT sub.k, sub.ctx, e.id FROM sub CROSS JOIN entries e ON e.parent_id = sub.id "
           "AND e.deleted_at IS NULL "
           "UNION SELECT sub.k, sub.ctx, l.from_id FROM sub CROSS JOIN links l" +
           index_clause(ri, "read_answers_to", "links_to") +
           " ON l.to_type = 'entry' AND l.to_id = sub.id AND l.relation = 'answers' AND l.from_type = 'entry' "
           "AND l.deleted_at IS NULL) SELECT " + std::string(kQualifiedEntryColumns) +
           ", sub.k FROM sub CROSS JOIN entries e ON e.id = sub.id WHERE e.deleted_at IS NULL "
           "AND e.context_id = sub.ctx ORDER BY sub.k, e.created_at, e.id";
  };
  static const std::string with = make(true), without = make(false);
  Json pairs = Json::array();
  for (const ThreadRoot& root : roots) pairs.push_back(Json::array({root.id, root.context_id}));
  MOR_ASSIGN(auto stmt, conn.cached(conn.has_read_indexes() ? with : without));
  stmt.bind(1, dump_compact(pairs));
  const int k_column = sqlite3_column_count(stmt.raw()) - 1;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(Entry e, entry_from_row(stmt));
    MOR_ASSIGN(int64_t k, stmt.integer(k_column));
    threads.at(static_cast<size_t>(k)).push_back(std::move(e));
  }
  stmt.reset();
  // An answer to two questions is in both threads: each copy gets its highlights and notebooks.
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

Result<ThreadsReply> read_threads(sql::Connection& conn, const std::vector<std::string>& ids) {
  ThreadsReply reply;
  std::unordered_set<std::string> found;
  const size_t n = std::min(ids.size(), kMaxThreadIds);
  std::vector<ThreadRoot> roots;
  for (size_t i = 0; i < n; ++i) {
    MOR_ASSIGN(auto root, find_thread_root(conn, ids[i]));
    if (root && found.insert(root->id).second) roots.push_back(std::move(*root));
  }
  MOR_ASSIGN(auto threads, load_root_threads(conn, roots));
  for (size_t i = 0; i < roots.size(); ++i) reply.threads.push_back(Thread{roots[i].id, std::move(threads[i])});
  std::vector<const Entry*> thoughts;
  for (const Thread& thread : reply.threads)
    for (const Entry& e : thread.entries) thoughts.push_back(&e);
  MOR_ASSIGN(reply.links, load_entry_links(conn, thoughts));
  return reply;
}

}  // namespace

Result<std::optional<ThreadRoot>> find_thread_root(sql::Connection& conn, std::string_view id) {
  using Found = std::optional<ThreadRoot>;
  std::string cur(id);
  for (int step = 0; step < kMaxRootSteps; ++step) {
    MOR_ASSIGN(auto place, place_of(conn, cur));
    if (!place) return Found{};
    if (place->deleted) {
      // A deleted thought leads up through the parent it had, whatever that is now.
      if (place->parent_id) {
        cur = *place->parent_id;
        continue;
      }
      MOR_ASSIGN(auto question, answered_question(conn, cur, place->context_id));
      if (!question) return Found{};
      cur = std::move(*question);
      continue;
    }
    if (place->parent_id && place->parent_here) {
      cur = *place->parent_id;
      continue;
    }
    MOR_ASSIGN(auto question, answered_question(conn, cur, place->context_id));
    if (question) {
      cur = std::move(*question);
      continue;
    }
    return Found(ThreadRoot{cur, place->context_id});
  }
  // A chain this long is taken to end here.
  MOR_ASSIGN(auto place, place_of(conn, cur));
  if (!place) return Found{};
  return Found(ThreadRoot{cur, place->context_id});
}

Result<ThreadsReply> entry_threads(const Vault& vault, const std::vector<std::string>& ids) {
  return with_read_tx(*vault.shared, [&](sql::Connection& conn) { return read_threads(conn, ids); });
}

OrderedJson threads_reply_json(const ThreadsReply& reply) {
  OrderedJson threads = OrderedJson::array();
  for (const Thread& t : reply.threads) {
    OrderedJson j = OrderedJson::object();
    j["root_id"] = t.root_id;
    j["entries"] = entries_json(t.entries);
    threads.push_back(std::move(j));
  }
  OrderedJson j = OrderedJson::object();
  j["threads"] = std::move(threads);
  j["links"] = link_views_json(reply.links);
  return j;
}

}  // namespace mor
