/*
 * Loads the live captures of one triage state with a single query and links their ids into a tree.
 * Sibling order comes from that query alone: rows are handed out in result order and not sorted
 * again. The walks start at the top level, so tasks whose parents form a loop are not reached by
 * them, although parent_of can still climb round such a loop. neighbour_position stands apart from
 * the tree and reads the table directly.
 */
#include "core/services/captures/task_tree.h"

#include <algorithm>
#include <unordered_set>

namespace mor {

namespace {

struct TaskRow {
  std::string id;
  std::optional<std::string> parent_id;
  double position = 0;
  bool open = false;
};

Result<std::vector<TaskRow>> read_task_rows(sql::Connection& conn, TriageState state) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT id, parent_id, position, done_at IS NULL FROM captures "
                                    "WHERE triage_state = ?1 AND deleted_at IS NULL ORDER BY position, rid DESC"));
  stmt.bind(1, triage_state_word(state));
  std::vector<TaskRow> rows;
  for (;;) {
    MOR_ASSIGN(bool more, stmt.step());
    if (!more) return rows;
    TaskRow row;
    MOR_ASSIGN(row.id, stmt.text(0));
    MOR_ASSIGN(row.parent_id, stmt.optional_text(1));
    MOR_ASSIGN(row.position, stmt.real(2));
    MOR_ASSIGN(row.open, stmt.flag(3));
    rows.push_back(std::move(row));
  }
}

// children_of returns a reference, so a task without children needs an empty list that outlives
// the call.
const std::vector<std::string> kNoChildren;

}  // namespace

Result<TaskTree> capture_task_tree(sql::Connection& conn, TriageState state) {
  MOR_ASSIGN(std::vector<TaskRow> rows, read_task_rows(conn, state));
  TaskTree tree;
  tree.nodes.reserve(rows.size());
  // All nodes go in before any is placed: a child may sort ahead of its parent, and a single pass
  // would then take it for a top-level task. The id is copied here because the second loop moves
  // it out of the row.
  for (const TaskRow& row : rows) tree.nodes.emplace(row.id, TaskNode{row.parent_id, row.position, row.open});
  for (TaskRow& row : rows) {
    if (row.parent_id && tree.nodes.contains(*row.parent_id))
      tree.children[*row.parent_id].push_back(std::move(row.id));
    else
      tree.top_level.push_back(std::move(row.id));
  }
  return tree;
}

std::optional<std::string> parent_of(const TaskTree& tree, std::string_view id) {
  auto it = tree.nodes.find(std::string(id));
  if (it == tree.nodes.end() || !it->second.stored_parent_id) return std::nullopt;
  if (!tree.nodes.contains(*it->second.stored_parent_id)) return std::nullopt;
  return it->second.stored_parent_id;
}

const std::vector<std::string>& children_of(const TaskTree& tree, const std::optional<std::string>& parent) {
  if (!parent) return tree.top_level;
  auto it = tree.children.find(*parent);
  return it == tree.children.end() ? kNoChildren : it->second;
}

std::vector<std::string> walk_tree(const TaskTree& tree) {
  std::vector<std::string> out;
  out.reserve(tree.nodes.size());
  // The views point at strings inside the tree, which stays unchanged during the walk.
  std::unordered_set<std::string_view> seen;
  // Pushed in reverse so that the first sibling is popped first. With top level a, b and children
  // c, d beneath a, the result is a, c, d, b.
  std::vector<std::string_view> stack(tree.top_level.rbegin(), tree.top_level.rend());
  while (!stack.empty()) {
    std::string_view id = stack.back();
    stack.pop_back();
    if (!seen.insert(id).second) continue;
    out.emplace_back(id);
    auto it = tree.children.find(std::string(id));
    if (it != tree.children.end()) stack.insert(stack.end(), it->second.rbegin(), it->second.rend());
  }
  return out;
}

std::vector<std::string> with_subtasks(const TaskTree& tree, const std::vector<std::string>& ids) {
  // Ids that the walk does not meet stay in this set without effect, so they never reach the
  // result.
  std::unordered_set<std::string> taken(ids.begin(), ids.end());
  std::vector<std::string> out;
  // The walk visits a parent before its children, so a taken parent is known by the time they come.
  for (std::string& id : walk_tree(tree)) {
    auto parent = parent_of(tree, id);
    if (!taken.contains(id) && !(parent && taken.contains(*parent))) continue;
    // Marking the task as taken hands the choice down a level: for a over b over c with only a
    // given, b is taken because of a, then c because of b.
    taken.insert(id);
    out.push_back(std::move(id));
  }
  return out;
}

std::vector<std::string> top_selected(const TaskTree& tree, const std::vector<std::string>& ids) {
  std::unordered_set<std::string_view> selected(ids.begin(), ids.end());
  std::vector<std::string> out;
  for (std::string& id : walk_tree(tree)) {
    if (!selected.contains(id)) continue;
    bool has_selected_ancestor = false;
    bool ended = false;
    std::optional<std::string> up = parent_of(tree, id);
    // A climb as long as the tree has nodes can only be a loop: leave that node out.
    for (size_t steps = 0;; ++steps) {
      if (!up) {
        ended = true;
        break;
      }
      if (steps >= tree.nodes.size()) break;
      if (selected.contains(*up)) {
        has_selected_ancestor = true;
        ended = true;
        break;
      }
      up = parent_of(tree, *up);
    }
    if (ended && !has_selected_ancestor) out.push_back(std::move(id));
  }
  return out;
}

Result<std::optional<double>> neighbour_position(sql::Connection& conn, std::optional<double> reference,
                                                 NeighbourSide side, const std::vector<std::string>& excluded) {
  // A NULL reference switches the comparison off, so one statement serves both cases. The
  // comparison is strict: captures at exactly the reference position are not neighbours.
  static constexpr std::string_view kBelow =
      "SELECT id, position FROM captures WHERE ?1 IS NULL OR position < ?1 ORDER BY position DESC LIMIT ?2";
  static constexpr std::string_view kAbove =
      "SELECT id, position FROM captures WHERE ?1 IS NULL OR position > ?1 ORDER BY position ASC LIMIT ?2";
  MOR_ASSIGN(auto stmt, conn.cached(side == NeighbourSide::Below ? kBelow : kAbove));
  // Each excluded id can use up one row at most, so one row more is enough: with two excluded,
  // three rows hold the answer if there is one.
  stmt.bind(1, reference).bind(2, static_cast<int64_t>(excluded.size() + 1));
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    // Success with an empty value: nothing lies on that side, which is not an error.
    if (!row) return std::optional<double>{};
    MOR_ASSIGN(std::string id, stmt.text(0));
    if (std::find(excluded.begin(), excluded.end(), id) != excluded.end()) continue;
    MOR_ASSIGN(double position, stmt.real(1));
    return std::optional<double>(position);
  }
}

}  // namespace mor
