/*
 * Turns one context's stored entries and references into tagged items and units of lines. Live
 * thoughts are loaded in time order and addressed by index from then on; answer links and parents
 * arrange them into trees, and each kept top-level thought becomes a unit through a depth-first
 * walk. References follow as one last unit. Counters, tags and the last day live in the Material,
 * so several contexts can be collected into it in turn; an error part-way leaves what was already
 * added there.
 */
#include "core/services/conversion/material.h"

#include <unordered_map>

#include "core/base/clock.h"
#include "core/base/text.h"

namespace mor {

namespace {

struct LiveThought {
  std::string id;
  EntryKind kind = EntryKind::Thought;
  EntryState state = EntryState::Open;
  std::string body;
  std::optional<std::string> parent_id;
  int64_t created_at = 0;
  int64_t rev = 0;
};

// An edge of the placed tree: `index` points into the list of thoughts, and `answer` is set when a
// link, not the parent, put the thought there.
struct Child {
  size_t index;
  bool answer;
};

Result<std::vector<LiveThought>> read_live_thoughts(sql::Connection& conn, std::string_view context_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT id, kind, state, body, parent_id, created_at, rev FROM entries "
                                    "WHERE context_id = ?1 AND deleted_at IS NULL AND moved_to IS NULL "
                                    "ORDER BY created_at, rid"));
  stmt.bind(1, context_id);
  std::vector<LiveThought> thoughts;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return thoughts;
    LiveThought t;
    MOR_ASSIGN(t.id, stmt.text(0));
    MOR_ASSIGN(std::string kind, stmt.text(1));
    MOR_ASSIGN(std::string state, stmt.text(2));
    auto k = entry_kind_from_word(kind);
    auto s = entry_state_from_word(state);
    // The numbers 1 and 2 are the SELECT columns that hold the words. One unknown word fails the
    // whole read instead of dropping the thought.
    if (!k) return fail(sql::conversion_error(1, "invalid input: unknown EntryKind: " + kind));
    if (!s) return fail(sql::conversion_error(2, "invalid input: unknown EntryState: " + state));
    t.kind = *k;
    t.state = *s;
    MOR_ASSIGN(t.body, stmt.text(3));
    MOR_ASSIGN(t.parent_id, stmt.optional_text(4));
    MOR_ASSIGN(t.created_at, stmt.integer(5));
    MOR_ASSIGN(t.rev, stmt.integer(6));
    thoughts.push_back(std::move(t));
  }
}

// Answering thought index → question index; the first kept link of a thought wins.
Result<std::unordered_map<size_t, size_t>> read_answers(sql::Connection& conn, std::string_view context_id,
                                                        const std::unordered_map<std::string_view, size_t>& live) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT l.from_id, l.to_id FROM links l "
                                    "JOIN entries a ON a.id = l.from_id JOIN entries q ON q.id = l.to_id "
                                    "WHERE l.relation = 'answers' AND l.from_type = 'entry' AND l.to_type = 'entry' "
                                    "AND l.deleted_at IS NULL AND a.context_id = ?1 AND q.context_id = ?1 "
                                    "ORDER BY l.created_at, l.id"));
  stmt.bind(1, context_id);
  std::unordered_map<size_t, size_t> answers;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return answers;
    MOR_ASSIGN(std::string from, stmt.text(0));
    MOR_ASSIGN(std::string to, stmt.text(1));
    auto a = live.find(from);
    auto q = live.find(to);
    // The query does not test whether either entry is deleted or moved; the lookup in `live` does.
    // Such links, and a thought answering itself, are passed over before emplace, so a later link
    // can still take the place.
    if (a == live.end() || q == live.end() || a->second == q->second) continue;
    answers.emplace(a->second, q->second);
  }
}

Result<int64_t> count_moved(sql::Connection& conn, std::string_view context_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT COUNT(*) FROM entries WHERE context_id = ?1 AND deleted_at IS NULL "
                                    "AND moved_to IS NOT NULL"));
  stmt.bind(1, context_id);
  // COUNT without grouping gives one row even when nothing matches, so the answer of the step
  // needs no check.
  MOR_TRY(stmt.step());
  return stmt.integer(0);
}

std::string day_of(int64_t unix_ms) {
  std::string stamp = format_stamp(unix_ms);
  // Relies on the stamp beginning with eight digits: 20250304 becomes 2025-03-04.
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2);
}

bool marks_coverage(const LiveThought& t, bool answer) {
  bool kind = t.kind == EntryKind::Question || t.kind == EntryKind::Decision || t.kind == EntryKind::Fact;
  return kind && t.state == EntryState::Open && !answer;
}

struct Reference {
  std::string id;
  std::string kind;
  int64_t rev = 0;
};

Status gather_references(sql::Connection& conn, Material& material, std::string_view context_id, bool filtered) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT id, kind, rev FROM refs WHERE context_id = ?1 AND deleted_at IS NULL "
                                    "ORDER BY created_at, rid"));
  stmt.bind(1, context_id);
  std::vector<Reference> sendable;
  int64_t files = 0;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    Reference r;
    MOR_ASSIGN(r.id, stmt.text(0));
    MOR_ASSIGN(r.kind, stmt.text(1));
    MOR_ASSIGN(r.rev, stmt.integer(2));
    if (r.kind == "file" || r.kind == "attachment") ++files;
    else sendable.push_back(std::move(r));
  }
  // Reported before the exit below, so files are listed with or without a choice of branches.
  add_left_out(material.left_out, "files and attachments", "files are never sent", files);
  if (filtered) {
    add_left_out(material.left_out, "links and text references", "only the branches you chose are used",
                 static_cast<int64_t>(sendable.size()));
    return {};
  }
  if (sendable.empty()) return {};
  Unit unit;
  unit.lines.reserve(sendable.size() + 1);
  unit.lines.emplace_back(HeadingLine{"References"});
  for (Reference& r : sendable) {
    ++material.references;
    // Names the position that the next push_back fills, so the line has to be built first.
    unit.lines.emplace_back(ItemLine{material.items.size(), 0, false, false});
    material.items.push_back({"r" + std::to_string(material.references), "ref", std::move(r.id), r.rev,
                              {std::string(context_id)}, std::move(r.kind), false, false});
  }
  material.units.push_back(std::move(unit));
  return {};
}

}  // namespace

void add_left_out(std::vector<LeftOut>& left_out, std::string_view what, std::string_view reason, int64_t count) {
  if (count > 0) left_out.push_back({std::string(what), std::string(reason), count});
}

// Walks down with a stack of its own and counts list entries as it meets them. `root` must be a
// valid index. In collect_context_material a thought stands in at most one list and a top-level
// one in none, so the count is the number of thoughts beneath; `visited` lets the walk end even if
// the lists form a loop.
int64_t branch_size(const std::vector<std::vector<size_t>>& children, size_t root) {
  std::vector<bool> visited(children.size(), false);
  std::vector<size_t> stack{root};
  visited[root] = true;
  int64_t count = 0;
  while (!stack.empty()) {
    size_t at = stack.back();
    stack.pop_back();
    for (size_t child : children[at]) {
      ++count;
      if (!visited[child]) {
        visited[child] = true;
        stack.push_back(child);
      }
    }
  }
  return count;
}

Result<std::vector<BranchSummary>> collect_context_material(sql::Connection& conn, Material& material,
                                                            std::string_view context_id,
                                                            const BranchChoice* branches) {
  MOR_ASSIGN(std::vector<LiveThought> thoughts, read_live_thoughts(conn, context_id));
  MOR_ASSIGN(int64_t moved, count_moved(conn, context_id));
  add_left_out(material.left_out, "thoughts", "moved to another context (the copy there belongs to that context)",
               moved);

  // The keys are views of the ids inside `thoughts`, so that vector must not grow or give up its
  // strings while `live` is in use.
  std::unordered_map<std::string_view, size_t> live;
  live.reserve(thoughts.size());
  for (size_t i = 0; i < thoughts.size(); ++i) live.emplace(thoughts[i].id, i);
  MOR_ASSIGN(auto answer_of, read_answers(conn, context_id, live));

  // Placement: an answer link goes before the parent; each list keeps index order.
  std::vector<std::vector<Child>> children(thoughts.size());
  // The same edges as `children` without the answer mark, in the form branch_size takes.
  std::vector<std::vector<size_t>> child_indexes(thoughts.size());
  std::vector<size_t> roots;
  for (size_t i = 0; i < thoughts.size(); ++i) {
    if (auto q = answer_of.find(i); q != answer_of.end()) {
      children[q->second].push_back({i, true});
      child_indexes[q->second].push_back(i);
    } else if (auto p = thoughts[i].parent_id ? live.find(*thoughts[i].parent_id) : live.end(); p != live.end()) {
      children[p->second].push_back({i, false});
      child_indexes[p->second].push_back(i);
    } else {
      // A parent that is deleted, moved or in another context is not in `live`, so its child
      // becomes top-level here instead of vanishing.
      roots.push_back(i);
    }
  }

  bool filtered = false;
  if (branches)
    for (size_t r : roots)
      if (branches->contains(thoughts[r].id)) filtered = true;

  std::vector<BranchSummary> summaries;
  summaries.reserve(roots.size());
  // Made for all roots before the choice is applied, and in the same order, which is why
  // summaries[s] below belongs to roots[s].
  for (size_t r : roots) {
    const LiveThought& t = thoughts[r];
    summaries.push_back({t.id, std::string(context_id), preview_line(t.body, 120), branch_size(child_indexes, r),
                         t.created_at, t.kind});
  }

  int64_t skipped = 0;
  std::vector<bool> placed(thoughts.size(), false);
  for (size_t s = 0; s < roots.size(); ++s) {
    size_t r = roots[s];
    if (filtered && !branches->contains(thoughts[r].id)) {
      // The 1 is the top-level thought itself. Leaving before the day is compared means a skipped
      // thought does not use up a day heading.
      skipped += summaries[s].beneath + 1;
      continue;
    }
    Unit unit;
    unit.day = day_of(thoughts[r].created_at);
    if (material.last_day != unit.day) unit.lines.emplace_back(HeadingLine{*unit.day});
    material.last_day = unit.day;

    struct Pending {
      size_t index;
      uint8_t depth;
      bool answer;
    };
    std::vector<Pending> stack{{r, 0, false}};
    while (!stack.empty()) {
      Pending at = stack.back();
      stack.pop_back();
      if (placed[at.index]) continue;
      placed[at.index] = true;
      const LiveThought& t = thoughts[at.index];
      // Thoughts and answers share one run of numbers: with one of each placed, the next is 1 + 1
      // + 1 = 3, or t3. It must be worked out before the counter goes up.
      int64_t number = material.thoughts + material.answers + 1;
      unit.lines.emplace_back(ItemLine{material.items.size(), at.depth, at.answer, false});
      material.items.push_back({"t" + std::to_string(number), "entry", t.id, t.rev, {std::string(context_id)},
                                std::string(entry_kind_word(t.kind)), marks_coverage(t, at.answer), false});
      (at.answer ? material.answers : material.thoughts) += 1;
      // Stays at 255, since one more would wrap a uint8_t to 0 and show a deep line as top-level.
      auto depth = static_cast<uint8_t>(at.depth < 255 ? at.depth + 1 : 255);
      const auto& kids = children[at.index];
      // Pushed last to first, so the stack gives them back in time order, each with its whole
      // subtree before the next sibling.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({it->index, depth, it->answer});
    }
    material.units.push_back(std::move(unit));
  }
  add_left_out(material.left_out, "thoughts", "outside the branches you chose", skipped);

  MOR_TRY(gather_references(conn, material, context_id, filtered));
  return summaries;
}

}  // namespace mor
