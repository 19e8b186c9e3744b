#include "core/services/stream/entry_threads.h"

#include <unordered_set>

#include "core/services/stream/stream_page.h"
#include "core/services/thoughts/entry_json.h"
#include "core/services/thoughts/link_json.h"
#include "core/vault/read_tx.h"

namespace mor {

namespace {

struct ThoughtPlace {
  std::string context_id;
  std::optional<std::string> parent_id;
  bool deleted = false;
};

Result<std::optional<ThoughtPlace>> place_of(sql::Connection& conn, std::string_view id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT context_id, parent_id, deleted_at IS NOT NULL FROM entries WHERE id = ?1"));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<ThoughtPlace>{};
  ThoughtPlace p;
  MOR_ASSIGN(p.context_id, stmt.text(0));
  MOR_ASSIGN(p.parent_id, stmt.optional_text(1));
  MOR_ASSIGN(p.deleted, stmt.flag(2));
  return std::optional<ThoughtPlace>(std::move(p));
}

// The live question of the context that the thought answers, if any.
Result<std::optional<std::string>> answered_question(sql::Connection& conn, std::string_view id,
                                                     std::string_view context_id) {
  MOR_ASSIGN(auto stmt, conn.cached(
                            "SELECT q.id FROM links a INDEXED BY links_from JOIN entries q ON q.id = a.to_id "
                            "AND q.deleted_at IS NULL AND q.context_id = ?2 WHERE a.from_type = 'entry' "
                            "AND a.from_id = ?1 AND a.relation = 'answers' AND a.to_type = 'entry' "
                            "AND a.deleted_at IS NULL LIMIT 1"));
  stmt.bind(1, id).bind(2, context_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<std::string>{};
  return stmt.optional_text(0);
}

Result<bool> live_in_context(sql::Connection& conn, std::string_view id, std::string_view context_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT 1 FROM entries WHERE id = ?1 AND deleted_at IS NULL AND context_id = ?2"));
  stmt.bind(1, id).bind(2, context_id);
  return stmt.step();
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
  std::vector<std::string> thought_ids;
  for (ThreadRoot& root : roots) {
    Thread thread{root.id, {}};
    MOR_ASSIGN(thread.entries, load_threads(conn, root.context_id, {root.id}));
    for (const Entry& e : thread.entries) thought_ids.push_back(e.id);
    reply.threads.push_back(std::move(thread));
  }
  MOR_ASSIGN(reply.links, load_entry_links(conn, thought_ids));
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
    if (place->parent_id) {
      MOR_ASSIGN(bool parent_here, live_in_context(conn, *place->parent_id, place->context_id));
      if (parent_here) {
        cur = *place->parent_id;
        continue;
      }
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
