#include "core/services/stream/climbing_roots.h"

#include <string>
#include <unordered_map>

#include "core/services/stream/context_thoughts.h"
#include "core/services/stream/stream_roots.h"

namespace mor {

namespace {

// A member that is not among the rows read: a moved thought of the context.
struct Other {
  int64_t rid = 0;
  std::optional<std::string> parent_id;
};

enum Joined : uint8_t { Outside, Direct, Climbing };

// The climbing set: every thought the climbing values match, then the live
// parents and the live questions that members answer, again and again; and
// the thoughts the direct values match, which climb only once reached. Rows
// read are held by their place, so each step is an index, not a lookup.
class Climb {
 public:
  Climb(const ContextThoughts& thoughts, LiveThoughtsOf& live)
      : thoughts_(thoughts), live_(live), rows_(thoughts.rows.size(), Outside) {}

  void add(size_t row, Joined how) {
    if (rows_[row] >= how) return;
    rows_[row] = how;
    if (how == Climbing) queue_.push_back(row);
  }

  Status climb() {
    while (!queue_.empty() || !others_queue_.empty()) {
      if (!queue_.empty()) {
        const ContextThought& t = thoughts_.rows[queue_.back()];
        queue_.pop_back();
        if (t.parent_row >= 0) add(static_cast<size_t>(t.parent_row), Climbing);
        else if (t.parent_id) MOR_TRY(reach(*t.parent_id));
        if (t.answer) MOR_TRY(reach_questions(t.id));
        continue;
      }
      const std::string id = std::move(others_queue_.back());
      others_queue_.pop_back();
      const std::optional<std::string> parent = others_.at(id).parent_id;
      if (parent) MOR_TRY(reach(*parent));
      MOR_TRY(reach_questions(id));
    }
    return {};
  }

  const std::vector<Joined>& rows() const { return rows_; }
  const std::unordered_map<std::string, Other>& others() const { return others_; }

 private:
  Status reach_questions(std::string_view id) {
    return thoughts_.each_answered(id, [&](std::string_view question) { return reach(question); });
  }

  Status reach(std::string_view id) {
    if (size_t row = thoughts_.by_id.find(id); row != IdPlaces::kNone) {
      add(row, Climbing);
      return {};
    }
    std::string key(id);
    if (others_.contains(key)) return {};
    MOR_ASSIGN(auto found, live_.find(id));
    if (!found) return {};
    others_.emplace(key, Other{found->rid, found->parent_id});
    others_queue_.push_back(std::move(key));
    return {};
  }

  const ContextThoughts& thoughts_;
  LiveThoughtsOf& live_;
  std::vector<Joined> rows_;
  std::vector<size_t> queue_;
  std::unordered_map<std::string, Other> others_;
  std::vector<std::string> others_queue_;
};

// Whether a live thought's parent is a live thought of the context.
template <typename Id>
Result<bool> has_live_parent(LiveThoughtsOf& live, const std::optional<Id>& parent_id) {
  if (!parent_id) return false;
  return live.contains(*parent_id);
}

// Whether a live thought the rows do not hold answers a live question of the context.
Result<bool> answers_one(const ContextThoughts& thoughts, LiveThoughtsOf& live, std::string_view id) {
  bool answers = false;
  MOR_TRY(thoughts.each_answered(id, [&](std::string_view question) -> Status {
    if (answers) return {};
    MOR_ASSIGN(answers, live.contains(question));
    return {};
  }));
  return answers;
}

std::string rid_array(const std::vector<int64_t>& rids) {
  std::string out = "[";
  for (int64_t rid : rids) out += (out.size() > 1 ? "," : "") + std::to_string(rid);
  return out + "]";
}

}  // namespace

Result<bool> climbs_in_memory(sql::Connection& conn, std::string_view context_id, const StreamFilter& filter) {
  if (!filter.stray && !filter.notebooks) return false;
  return reads_set_wise(conn, context_id);
}

Result<std::vector<StreamPosition>> climbed_roots(sql::Connection& conn, std::string_view context_id,
                                                  const StreamFilter& filter, const std::optional<RootRange>& range) {
  MOR_ASSIGN(ContextThoughts thoughts, read_context_thoughts(conn, context_id, true));
  LiveThoughtsOf live(conn, context_id, thoughts);
  // At the top the values name thoughts at the top themselves; notebooks match anywhere in the thread.
  StreamFilter direct, climbing = filter;
  if (filter.levels == LevelFilter::Top) {
    direct = filter;
    direct.notebooks = false;
    climbing = StreamFilter{.notebooks = filter.notebooks};
  }
  Climb climb(thoughts, live);
  for (size_t i = 0; i < thoughts.rows.size(); ++i) {
    const ContextThought& t = thoughts.rows[i];
    if (thought_matches(climbing, t)) climb.add(i, Climbing);
    else if (filter.levels == LevelFilter::Top && thought_matches(direct, t)) climb.add(i, Direct);
  }
  MOR_TRY(climb.climb());

  // Kept where they are roots: at the top, and no answer.
  std::vector<int64_t> rids;
  for (size_t i = 0; i < thoughts.rows.size(); ++i) {
    const ContextThought& t = thoughts.rows[i];
    if (climb.rows()[i] == Outside || t.parent_row >= 0 || t.answer) continue;
    MOR_ASSIGN(bool beneath, has_live_parent(live, t.parent_id));
    if (!beneath) rids.push_back(t.rid);
  }
  for (const auto& [id, other] : climb.others()) {
    MOR_ASSIGN(bool beneath, has_live_parent(live, other.parent_id));
    if (beneath) continue;
    MOR_ASSIGN(bool answer, answers_one(thoughts, live, id));
    if (!answer) rids.push_back(other.rid);
  }
  std::string sql = "SELECT e.created_at, e.id FROM json_each(?1) j CROSS JOIN entries e ON e.rid = j.value";
  if (range) sql += " WHERE e.created_at >= ?2 AND e.created_at < ?3";
  MOR_ASSIGN(auto stmt, conn.cached(sql + " ORDER BY e.created_at, e.id"));
  stmt.bind(1, rid_array(rids));
  if (range) stmt.bind(2, range->from).bind(3, range->before);
  std::vector<StreamPosition> roots;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    StreamPosition& p = roots.emplace_back();
    MOR_ASSIGN(p.created_at, stmt.integer(0));
    MOR_ASSIGN(p.id, stmt.text(1));
  }
  stmt.reset();
  return roots;
}

}  // namespace mor
