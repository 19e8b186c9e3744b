// Moving Inbox tasks. Every capture of the vault shares one ordering space of
// real numbers, so a move writes only the moved tasks: they take positions
// that split the gap next to their new neighbours. Only when a gap has shrunk
// below a millionth is the whole table renumbered 1 … N in its current order,
// at most once per move.
#include <algorithm>
#include <unordered_set>

#include "core/base/outside_text.h"
#include "core/base/words.h"
#include "core/services/captures/capture_operations.h"
#include "core/services/captures/inbox_task.h"
#include "core/services/captures/task_tree.h"

namespace mor {

namespace {

// Kept in the order of MovePlace's enumerators, as the word functions below pair this array with
// that enum.
constexpr std::string_view kPlaceWords[] = {"before", "after", "inside"};
// The least distance allowed between neighbouring positions after a move, so it is compared with
// the gap's share per task, not with the whole gap.
constexpr double kSmallestStep = 0.000001;

using IdSet = std::unordered_set<std::string>;

// Where a move lands. index runs from 0 to others.size(), and the latter means after the last task
// there.
struct Destination {
  std::optional<std::string> parent;  // none: the top level
  std::vector<std::string> others;    // the tasks already there, without the moved ones
  size_t index = 0;                   // where the moved tasks go among them
};

// The stored chain above the destination, across every state, must not pass
// through a moving task: the Inbox tree alone would miss archived links.
Status check_chain_outside(sql::Connection& conn, const std::string& start, const IdSet& moving) {
  // Remembers visited ids so that a stored loop of parents ends the walk. With T beneath an
  // archived P and P beneath C, moving C inside T walks T, P, C and is refused, though the Inbox
  // tree shows T at the top level.
  std::unordered_set<std::string> seen;
  std::optional<std::string> id = start;
  while (id && seen.insert(*id).second) {
    if (moving.contains(*id))
      return fail(CoreError::invalid("that place is beneath the task you are moving (part of it may be in the Archive)"));
    MOR_ASSIGN(auto stmt, conn.cached("SELECT parent_id FROM captures WHERE id = ?1"));
    stmt.bind(1, *id);
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(id, stmt.optional_text(0));
  }
  return {};
}

// Checks the target and works out the new parent and the index among the tasks that stay. `moving`
// holds the moved tasks with their subtasks and serves the refusals; `moved` holds only the
// topmost ones, which are taken out of the sibling list.
Result<Destination> find_destination(sql::Connection& conn, const TaskTree& tree, const CaptureMove& mv,
                                     const std::vector<std::string>& moved, const IdSet& moving) {
  Destination d;
  if (!mv.target_id) {
    if (mv.place != MovePlace::Inside) return fail(CoreError::invalid("say which task to move next to"));
  } else {
    if (!tree.nodes.contains(*mv.target_id))
      return fail(CoreError::not_found("the task you are moving next to is no longer in the Inbox"));
    if (moving.contains(*mv.target_id))
      return fail(CoreError::invalid("a task cannot be moved beneath itself or next to one of its own subtasks"));
    // parent_of gives the parent as shown in the Inbox, so a place next to a task whose parent is
    // archived counts as the top level.
    d.parent = mv.place == MovePlace::Inside ? mv.target_id : parent_of(tree, *mv.target_id);
  }
  if (d.parent) MOR_TRY(check_chain_outside(conn, *d.parent, moving));

  const IdSet moved_set(moved.begin(), moved.end());
  for (const std::string& id : children_of(tree, d.parent))
    if (!moved_set.contains(id)) d.others.push_back(id);
  if (mv.place == MovePlace::Inside) {
    d.index = d.others.size();
  } else {
    auto it = std::find(d.others.begin(), d.others.end(), *mv.target_id);
    if (it == d.others.end()) return fail(CoreError::invalid("that is not a place a task can go"));
    // With A, B, C, T at the top level, moving B1 after C gives index 3, just before T.
    d.index = static_cast<size_t>(it - d.others.begin()) + (mv.place == MovePlace::After ? 1 : 0);
  }
  return d;
}

// Builds the sibling order the move would give and compares it with the present one. A match lets
// the caller return 0 without touching positions, revisions or the change log.
bool changes_nothing(const TaskTree& tree, const Destination& d, const std::vector<std::string>& moved) {
  std::vector<std::string> order(d.others.begin(), d.others.begin() + static_cast<std::ptrdiff_t>(d.index));
  order.insert(order.end(), moved.begin(), moved.end());
  order.insert(order.end(), d.others.begin() + static_cast<std::ptrdiff_t>(d.index), d.others.end());
  if (order != children_of(tree, d.parent)) return false;
  // The same order is not enough: a task shown at the top level may still store an archived
  // parent, and moving it there must clear that parent.
  return std::all_of(moved.begin(), moved.end(),
                     [&](const std::string& id) { return tree.nodes.at(id).stored_parent_id == d.parent; });
}

std::vector<double> evenly(double first, double step, size_t n) {
  std::vector<double> out;
  out.reserve(n);
  for (size_t k = 0; k < n; ++k) out.push_back(first + static_cast<double>(k) * step);
  return out;
}

// The new positions in walk order, or none when the gap is too narrow for them.
Result<std::optional<std::vector<double>>> place_in_gap(sql::Connection& conn, const TaskTree& tree,
                                                        const Destination& d, const std::vector<std::string>& moved) {
  using Placed = std::optional<std::vector<double>>;
  // The siblings fix one edge of the gap; the other is the nearest position of any capture in the
  // vault, since all share one ordering space. Moved tasks are left out of that search because
  // their old positions are about to be freed.
  const size_t n = moved.size();
  const double count = static_cast<double>(n);
  double lo = 0, hi = 0;
  if (d.index < d.others.size()) {
    hi = tree.nodes.at(d.others[d.index]).position;
    MOR_ASSIGN(auto below, neighbour_position(conn, hi, NeighbourSide::Below, moved));
    // Nothing lies below, so the tasks step down by whole numbers: one task before position 1 gets
    // 0.
    if (!below) return Placed(evenly(hi - count, 1, n));
    lo = *below;
  } else if (d.index > 0) {
    lo = tree.nodes.at(d.others[d.index - 1]).position;
    MOR_ASSIGN(auto above, neighbour_position(conn, lo, NeighbourSide::Above, moved));
    if (!above) return Placed(evenly(lo + 1, 1, n));
    hi = *above;
  } else {
    // No siblings to lean on: the tasks go one past the position found without a bound, or start
    // at 1 when there is none.
    MOR_ASSIGN(auto top, neighbour_position(conn, std::nullopt, NeighbourSide::Below, moved));
    return Placed(evenly(top ? *top + 1 : 1, 1, n));
  }
  // n tasks cut the gap into n + 1 steps, which keeps them off both edges. Two tasks between 7 and
  // 8 get 7.3333 and 7.6667.
  const double step = (hi - lo) / (count + 1);
  // An empty value is no error; it asks move_captures to renumber and try again.
  if (step < kSmallestStep) return Placed();
  return Placed(evenly(lo + step, step, n));
}

// Every capture, of every state and deleted ones too, takes its row number in the current order.
Status renumber_captures(WriteTx& tx) {
  struct Renumbered {
    std::string id;
    int64_t n = 0;
    int64_t rev = 0;
  };
  // The rows are collected before any is updated, because changing positions while the SELECT is
  // still reading them could disturb its order. The inner block ends that read first.
  std::vector<Renumbered> rows;
  {
    // Rows already at their number are skipped, so they gain no revision and no change record. On
    // equal positions the later row comes first, as in the Inbox list.
    MOR_ASSIGN(auto stmt, tx.conn.cached(
                              "SELECT o.id, o.n, o.rev FROM (SELECT id, rev, position, ROW_NUMBER() OVER (ORDER BY "
                              "position, rid DESC) AS n FROM captures) AS o\n             WHERE o.position <> o.n"));
    for (;;) {
      MOR_ASSIGN(bool row, stmt.step());
      if (!row) break;
      Renumbered r;
      MOR_ASSIGN(r.id, stmt.text(0));
      MOR_ASSIGN(r.n, stmt.integer(1));
      MOR_ASSIGN(r.rev, stmt.integer(2));
      rows.push_back(std::move(r));
    }
  }
  for (const Renumbered& r : rows) {
    MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE captures SET position = ?2, rev = ?3 WHERE id = ?1"));
    // updated_at stays as it was, unlike in write_moved: a new number is not an edit of the task.
    stmt.bind(1, r.id).bind(2, static_cast<double>(r.n)).bind(3, r.rev + 1);
    MOR_TRY(stmt.run());
    MOR_TRY(record_change(tx, "capture", r.id, "put", r.rev + 1));
  }
  return {};
}

// positions[i] belongs to moved[i], so both must have the same length. All moved tasks get the one
// parent; their subtasks are not written and follow through their own parent_id.
Status write_moved(WriteTx& tx, const std::vector<std::string>& moved, const std::optional<std::string>& parent,
                   const std::vector<double>& positions) {
  for (size_t i = 0; i < moved.size(); ++i) {
    // The revision is read here, so it includes the step a renumbering in this same write may have
    // added.
    MOR_ASSIGN(auto read, tx.conn.cached("SELECT rev FROM captures WHERE id = ?1"));
    read.bind(1, moved[i]);
    MOR_ASSIGN(bool row, read.step());
    if (!row) return fail(not_found_named("capture", moved[i]));
    MOR_ASSIGN(int64_t rev, read.integer(0));
    read.reset();
    MOR_ASSIGN(auto stmt, tx.conn.cached(
                              "UPDATE captures SET parent_id = ?2, position = ?3, updated_at = ?4, rev = ?5 WHERE id = ?1"));
    stmt.bind(1, moved[i]).bind(2, parent).bind(3, positions[i]).bind(4, tx.now).bind(5, rev + 1);
    MOR_TRY(stmt.run());
    MOR_TRY(record_change(tx, "capture", moved[i], "put", rev + 1));
  }
  return {};
}

}  // namespace

std::string_view move_place_word(MovePlace place) { return enum_word(kPlaceWords, place); }
std::optional<MovePlace> move_place_from_word(std::string_view word) {
  return enum_from_word<MovePlace>(kPlaceWords, word);
}

// Runs in one write: check the ids, build the tree, find the place, then write. A gap that is too
// narrow leads to one renumbering and a second pass.
Result<int64_t> move_captures(const Vault& vault, const CaptureMove& mv) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<int64_t> {
    // All ids are checked before the first change, so one archived or deleted task refuses the
    // whole request.
    for (const std::string& id : mv.ids) MOR_TRY(require_inbox_task(tx.conn, id, "moved"));
    for (int attempt = 0;; ++attempt) {
      // Read again on each pass, because renumbering makes the positions in the earlier tree
      // stale.
      MOR_ASSIGN(TaskTree tree, capture_task_tree(tx.conn, TriageState::Inbox));
      // The result follows display order, not the order of mv.ids: B1 and A1 sent together land as
      // A1, B1.
      const std::vector<std::string> moved = top_selected(tree, mv.ids);
      if (moved.empty()) return int64_t{0};
      const std::vector<std::string> subtree = with_subtasks(tree, moved);
      const IdSet moving(subtree.begin(), subtree.end());
      MOR_ASSIGN(Destination d, find_destination(tx.conn, tree, mv, moved, moving));
      if (changes_nothing(tree, d, moved)) return int64_t{0};
      MOR_ASSIGN(auto positions, place_in_gap(tx.conn, tree, d, moved));
      if (positions) {
        MOR_TRY(write_moved(tx, moved, d.parent, *positions));
        return static_cast<int64_t>(moved.size());
      }
      // After renumbering, neighbours lie at least 1 apart, so one task gets a step of at least
      // 0.5; only about a million tasks moved at once could still fall short.
      if (attempt == 1) return fail(CoreError::invalid("there is no room to put a task there"));
      MOR_TRY(renumber_captures(tx));
    }
  });
}

}  // namespace mor
