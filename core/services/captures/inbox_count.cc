#include "core/services/captures/inbox_count.h"

#include <unordered_set>

#include "core/services/captures/task_tree.h"

namespace mor {

namespace {

// Each open task names its top-most Inbox ancestor; the distinct names are the count.
int64_t count_open_branches(const TaskTree& tree) {
  std::unordered_set<std::string> tops;
  for (const auto& [id, node] : tree.nodes) {
    if (!node.open) continue;
    std::string top = id;
    // Bounded by the number of tasks, so a stored loop of parents cannot hang the count.
    for (size_t steps = 0; steps < tree.nodes.size(); ++steps) {
      auto parent = parent_of(tree, top);
      if (!parent) break;
      top = std::move(*parent);
    }
    tops.insert(std::move(top));
  }
  return static_cast<int64_t>(tops.size());
}

}  // namespace

Result<int64_t> capture_inbox_count(const Vault& vault) {
  MOR_ASSIGN(TaskTree tree, with_reader(*vault.shared, [](sql::Connection& conn) {
               return capture_task_tree(conn, TriageState::Inbox);
             }));
  return count_open_branches(tree);
}

}  // namespace mor
