#include "core/services/stream/thread_rows.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "core/base/json_text_array.h"
#include "core/services/stream/id_places.h"
#include "core/services/stream/stream_sql.h"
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
           ", j.key, " + has_below_sql(ri, "j.value") +
           " FROM json_each(?1) j LEFT JOIN entries e ON e.id = j.value AND e.deleted_at IS NULL";
  };
  static const std::string with = make(true), without = make(false);
  std::vector<std::string> ids;
  ids.reserve(seeds.size());
  for (const ThreadSeed& s : seeds) ids.push_back(s.id);
  MOR_ASSIGN(auto stmt, conn.cached(conn.has_read_indexes() ? with : without));
  stmt.bind(1, json_text_array(ids));
  const int k_column = sqlite3_column_count(stmt.raw()) - 2;
  std::vector<bool> below(seeds.size(), false);
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(int64_t k, stmt.integer(k_column));
    const auto at = static_cast<size_t>(k);
    MOR_ASSIGN(bool has_below, stmt.flag(k_column + 1));
    below.at(at) = has_below;
    if (stmt.is_null(0)) continue;
    MOR_ASSIGN(Entry e, entry_from_row(stmt));
    if (e.context_id == seeds[at].context_id) threads[at].push_back(std::move(e));
  }
  stmt.reset();
  return below;
}

// Where a walk down has been: a seed's place and a thought's id as one key, so
// that a thought is walked once a seed (a thought reached twice, or a loop of
// parents, is not walked again). The keys' bytes are kept in an arena.
class Walked {
 public:
  // The id kept (valid for the life of this), or none when the seed has walked it already.
  std::optional<std::string_view> first_visit(size_t seed, std::string_view id) {
    key_.assign(id);
    key_.append(reinterpret_cast<const char*>(&seed), sizeof seed);
    if (places_.find(key_) != IdPlaces::kNone) return std::nullopt;
    const std::string_view kept = arena_.keep(key_);
    places_.add(kept, 0);
    return kept.substr(0, id.size());
  }

 private:
  std::string key_;
  IdArena arena_;
  IdPlaces places_;
};

// The whole threads of the seeds that have something below them, each into
// its own list: a level down at a time for all of them at once, one statement
// a level. Every thought reached is walked through whatever its context or
// state (a deleted answer still leads to its children), and kept when it is
// live in the seed's context; each thread is then ordered.
Status read_below(sql::Connection& conn, const std::vector<ThreadSeed>& seeds, const std::vector<bool>& below,
                  std::vector<std::vector<Entry>>& threads) {
  struct Step {
    size_t seed;
    std::string_view id;
  };
  Walked walked;
  std::vector<Step> level;
  for (size_t k = 0; k < seeds.size(); ++k)
    if (below[k])
      if (auto id = walked.first_visit(k, seeds[k].id)) level.push_back(Step{k, *id});
  if (level.empty()) return {};
  // The live children of each thought of the level and the thoughts that
  // answer it by a live link, each with where it came from and the id to walk on.
  auto make = [](bool ri) {
    const std::string columns = "SELECT " + std::string(kQualifiedEntryColumns);
    return columns + ", j.key, e.id FROM json_each(?1) j CROSS JOIN entries e ON e.parent_id = j.value "
           "AND e.deleted_at IS NULL UNION ALL " + columns + ", j.key, l.from_id FROM json_each(?1) j CROSS JOIN links l" +
           index_clause(ri, "read_answers_to", "links_to") +
           " ON l.to_type = 'entry' AND l.to_id = j.value AND l.relation = 'answers' AND l.from_type = 'entry' "
           "AND l.deleted_at IS NULL LEFT JOIN entries e ON e.id = l.from_id AND e.deleted_at IS NULL";
  };
  static const std::string with = make(true), without = make(false);
  MOR_ASSIGN(auto stmt, conn.cached(conn.has_read_indexes() ? with : without));
  const int key_column = sqlite3_column_count(stmt.raw()) - 2;
  // The thoughts kept, all seeds' together (where growing moves none), and the seed of each.
  std::deque<Entry> kept;
  std::vector<size_t> kept_seed;
  std::vector<std::string> ids;
  std::vector<Step> next;
  while (!level.empty()) {
    ids.clear();
    for (const Step& step : level) ids.emplace_back(step.id);
    stmt.bind(1, json_text_array(ids));
    next.clear();
    for (;;) {
      MOR_ASSIGN(bool row, stmt.step());
      if (!row) break;
      MOR_ASSIGN(int64_t key, stmt.integer(key_column));
      const size_t k = level.at(static_cast<size_t>(key)).seed;
      if (stmt.is_null(key_column + 1)) continue;  // a NULL id leads nowhere
      MOR_ASSIGN(std::string_view walk_on, stmt.text_view(key_column + 1));
      auto id = walked.first_visit(k, walk_on);
      if (!id) continue;
      next.push_back(Step{k, *id});
      if (stmt.is_null(0)) continue;
      MOR_ASSIGN(Entry e, entry_from_row(stmt));
      if (e.context_id != seeds[k].context_id) continue;
      kept.push_back(std::move(e));
      kept_seed.push_back(k);
    }
    stmt.reset();
    std::swap(level, next);
  }
  // Each thread by created_at then id, its seed's row among the rest.
  std::vector<size_t> order(kept.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::vector<size_t> sizes(seeds.size(), 0);
  for (size_t k : kept_seed) ++sizes[k];
  for (size_t k = 0; k < seeds.size(); ++k)
    if (sizes[k] > 0)
      for (Entry& e : threads[k]) {
        order.push_back(kept.size());
        kept.push_back(std::move(e));
        kept_seed.push_back(k);
        ++sizes[k];
      }
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::tie(kept_seed[a], kept[a].created_at, kept[a].id) < std::tie(kept_seed[b], kept[b].created_at, kept[b].id);
  });
  for (size_t k = 0; k < seeds.size(); ++k)
    if (sizes[k] > 0) {
      threads[k].clear();
      threads[k].reserve(sizes[k]);
    }
  for (size_t i : order) threads[kept_seed[i]].push_back(std::move(kept[i]));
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

Result<std::string> attach_thread_marks(sql::Connection& conn, std::vector<std::vector<Entry>>& threads) {
  std::vector<std::string> ids;
  std::unordered_map<std::string_view, std::vector<Entry*>> by_id;
  for (auto& thread : threads)
    for (Entry& e : thread) {
      auto& copies = by_id[e.id];
      if (copies.empty()) ids.push_back(e.id);
      copies.push_back(&e);
    }
  std::string id_list = json_text_array(ids);
  if (ids.empty()) return id_list;
  MOR_ASSIGN(HighlightsByEntry highlights, load_listed_highlights(conn, id_list));
  for (auto& [id, marks] : highlights)
    if (auto it = by_id.find(id); it != by_id.end())
      for (Entry* e : it->second) e->highlights = marks;
  MOR_TRY(attach_listed_notebooks(conn, id_list, by_id));
  return id_list;
}

Result<std::vector<std::vector<Entry>>> read_thread_rows(sql::Connection& conn, const std::vector<ThreadSeed>& seeds) {
  MOR_ASSIGN(auto threads, read_thread_thoughts(conn, seeds));
  MOR_TRY(attach_thread_marks(conn, threads));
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
