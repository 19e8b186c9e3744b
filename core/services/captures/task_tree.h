// The tree of Inbox tasks (or of archived ones): which task sits beneath which,
// in sibling order, built once per use from the live captures of one triage
// state, and the walks that every capture operation on several tasks shares.
//
// Order: siblings by position ascending, then rid descending (the later row
// first). A capture whose stored parent is not a node of the same tree (it is
// in another state, deleted or missing) is a top-level node here; its stored
// parent_id is not changed by that, so it goes back beneath the parent when
// the parent returns to the same state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/records/capture.h"
#include "core/sql/connection.h"

namespace mor {

struct TaskNode {
  std::optional<std::string> stored_parent_id;
  double position = 0;
  bool open = false;  // not done
};

struct TaskTree {
  std::unordered_map<std::string, TaskNode> nodes;
  std::unordered_map<std::string, std::vector<std::string>> children;  // beneath a task, in sibling order
  std::vector<std::string> top_level;                                   // in sibling order
};

// One query over the live captures of `state`, on the caller's connection.
Result<TaskTree> capture_task_tree(sql::Connection& conn, TriageState state);

// The stored parent when it is a node of the tree; none for a top-level node or an unknown id.
std::optional<std::string> parent_of(const TaskTree& tree, std::string_view id);
// The ids beneath `parent` (none: the top level), in sibling order.
const std::vector<std::string>& children_of(const TaskTree& tree, const std::optional<std::string>& parent);
// Every id reachable from the top level, a parent before its children, each once.
std::vector<std::string> walk_tree(const TaskTree& tree);
// In walk order: the given tasks and every task beneath them in this tree.
std::vector<std::string> with_subtasks(const TaskTree& tree, const std::vector<std::string>& ids);
// In walk order: the given tasks none of whose ancestors is also given.
std::vector<std::string> top_selected(const TaskTree& tree, const std::vector<std::string>& ids);

enum class NeighbourSide { Below, Above };

// The position of any capture (every state, deleted ones too) nearest to
// `reference` on one side, skipping the `excluded` ids; with no reference,
// the lowest (Above) or highest (Below) position of all.
Result<std::optional<double>> neighbour_position(sql::Connection& conn, std::optional<double> reference,
                                                 NeighbourSide side, const std::vector<std::string>& excluded);

}  // namespace mor
