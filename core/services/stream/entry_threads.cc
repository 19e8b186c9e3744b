#include "core/services/stream/entry_threads.h"

#include <unordered_map>
#include <unordered_set>

#include "core/base/json_text_array.h"
#include "core/services/stream/stream_page.h"
#include "core/services/stream/thread_rows.h"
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
  std::optional<std::string> question;  // the live question of its context that it answers, if any
};

// The places of the thoughts (each with whether its parent is live in its
// context and the question it answers) in one statement; a missing id has none.
Result<std::unordered_map<std::string, ThoughtPlace>> places_of(sql::Connection& conn,
                                                                const std::vector<std::string>& ids) {
  auto make = [](bool ri) {
    return "SELECT j.value, e.context_id, e.parent_id, e.deleted_at IS NOT NULL, EXISTS (SELECT 1 FROM entries p" +
           index_clause(ri, "read_entries_live") +
           " WHERE p.id = e.parent_id AND p.deleted_at IS NULL AND p.context_id = e.context_id), "
           "(SELECT q.id FROM links a" + index_clause(ri, "read_answers_from", "links_from") + (ri ? " CROSS" : "") +
           " JOIN entries q" + index_clause(ri, "read_entries_live") +
           " ON q.id = a.to_id AND q.deleted_at IS NULL AND q.context_id = e.context_id WHERE a.from_type = 'entry' "
           "AND a.from_id = e.id AND a.relation = 'answers' AND a.to_type = 'entry' AND a.deleted_at IS NULL LIMIT 1) "
           "FROM json_each(?1) j CROSS JOIN entries e ON e.id = j.value";
  };
  static const std::string with = make(true), without = make(false);
  MOR_ASSIGN(auto stmt, conn.cached(conn.has_read_indexes() ? with : without));
  stmt.bind(1, json_text_array(ids));
  std::unordered_map<std::string, ThoughtPlace> places;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return places;
    MOR_ASSIGN(std::string id, stmt.text(0));
    ThoughtPlace p;
    MOR_ASSIGN(p.context_id, stmt.text(1));
    MOR_ASSIGN(p.parent_id, stmt.optional_text(2));
    MOR_ASSIGN(p.deleted, stmt.flag(3));
    MOR_ASSIGN(p.parent_here, stmt.flag(4));
    MOR_ASSIGN(p.question, stmt.optional_text(5));
    places.insert_or_assign(std::move(id), std::move(p));
  }
}

// One thought's way up to the root of its thread.
struct Climb {
  std::string at;
  int steps = 0;
  bool done = false;
  std::optional<ThreadRoot> root;
};

// One step up from the place, or the end of the climb there.
void step_up(Climb& c, const ThoughtPlace* place) {
  const auto move_to = [&c](const std::string& next) {
    c.at = next;
    ++c.steps;
  };
  const auto end_at = [&c](std::optional<ThreadRoot> root) {
    c.root = std::move(root);
    c.done = true;
  };
  if (!place) return end_at(std::nullopt);
  // A chain this long is taken to end here.
  if (c.steps >= kMaxRootSteps) return end_at(ThreadRoot{c.at, place->context_id});
  if (place->deleted) {
    // A deleted thought leads up through the parent it had, whatever that is now.
    if (place->parent_id) return move_to(*place->parent_id);
    if (place->question) return move_to(*place->question);
    return end_at(std::nullopt);
  }
  if (place->parent_id && place->parent_here) return move_to(*place->parent_id);
  if (place->question) return move_to(*place->question);
  end_at(ThreadRoot{c.at, place->context_id});
}

// The roots of the thoughts, each climb a step further each round, every
// thought still on its way looked up in one statement a round.
Result<std::vector<std::optional<ThreadRoot>>> find_thread_roots(sql::Connection& conn,
                                                                 const std::vector<std::string>& ids) {
  std::vector<Climb> climbs;
  climbs.reserve(ids.size());
  for (const std::string& id : ids) climbs.push_back(Climb{.at = id});
  for (;;) {
    std::vector<std::string> at;
    std::unordered_set<std::string_view> asked;
    for (const Climb& c : climbs)
      if (!c.done && asked.insert(c.at).second) at.push_back(c.at);
    if (at.empty()) break;
    MOR_ASSIGN(auto places, places_of(conn, at));
    for (Climb& c : climbs) {
      if (c.done) continue;
      auto it = places.find(c.at);
      step_up(c, it == places.end() ? nullptr : &it->second);
    }
  }
  std::vector<std::optional<ThreadRoot>> roots;
  roots.reserve(climbs.size());
  for (Climb& c : climbs) roots.push_back(std::move(c.root));
  return roots;
}

Result<ThreadsReply> read_threads(sql::Connection& conn, const std::vector<std::string>& ids) {
  const size_t n = std::min(ids.size(), kMaxThreadIds);
  MOR_ASSIGN(auto reached, find_thread_roots(conn, std::vector<std::string>(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(n))));
  std::unordered_set<std::string> found;
  std::vector<ThreadSeed> seeds;
  for (auto& root : reached)
    if (root && found.insert(root->id).second) seeds.push_back(ThreadSeed{std::move(root->id), std::move(root->context_id)});
  // Each root's own thoughts in its own context by created_at then id, with
  // their marks; the ids are written once for the marks and the links.
  MOR_ASSIGN(auto threads, read_thread_thoughts(conn, seeds));
  MOR_ASSIGN(const std::string id_list, attach_thread_marks(conn, threads));
  ThreadsReply reply;
  reply.threads.reserve(seeds.size());
  for (size_t i = 0; i < seeds.size(); ++i) reply.threads.push_back(Thread{std::move(seeds[i].id), std::move(threads[i])});
  std::vector<const Entry*> thoughts;
  for (const Thread& thread : reply.threads)
    for (const Entry& e : thread.entries) thoughts.push_back(&e);
  MOR_ASSIGN(reply.links, load_entry_links(conn, thoughts, id_list));
  return reply;
}

}  // namespace

Result<std::optional<ThreadRoot>> find_thread_root(sql::Connection& conn, std::string_view id) {
  MOR_ASSIGN(auto roots, find_thread_roots(conn, {std::string(id)}));
  return std::move(roots.front());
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
