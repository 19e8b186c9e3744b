/*
 * Reads the sections of a generation as flat rows and works out their tree and reading order in
 * memory. The tree functions take any node list, so when a parent was filtered out by the pending
 * query its children become roots. proposal_outline builds on proposal_children, which asks
 * effective_placement where each node sits. Results name nodes by index and hold only while the
 * list keeps its order.
 */
#include "core/services/proposals/proposal_tree.h"

#include <algorithm>
#include <set>

namespace mor {

namespace {

// Both queries must select the same columns in the same order, since read_nodes picks them by
// number.
constexpr std::string_view kAllNodesSql =
    "SELECT id, parent_proposal_id, position, placed, placed_parent, placed_position "
    "FROM exploration_note_proposals WHERE generation_id = ?1 ORDER BY position, id";
constexpr std::string_view kPendingNodesSql =
    "SELECT id, parent_proposal_id, position, placed, placed_parent, placed_position "
    "FROM exploration_note_proposals WHERE generation_id = ?1 AND status = 'pending' ORDER BY position, id";

Result<std::vector<ProposalNode>> read_nodes(sql::Connection& conn, std::string_view sql,
                                             std::string_view generation_id) {
  MOR_ASSIGN(auto s, conn.cached(sql));
  s.bind(1, generation_id);
  std::vector<ProposalNode> out;
  while (true) {
    MOR_ASSIGN(bool row, s.step());
    if (!row) break;
    ProposalNode node;
    MOR_ASSIGN(node.id, s.text(0));
    MOR_ASSIGN(node.parent_proposal_id, s.optional_text(1));
    MOR_ASSIGN(node.position, s.integer(2));
    MOR_ASSIGN(node.placed, s.flag(3));
    MOR_ASSIGN(node.placed_parent, s.optional_text(4));
    MOR_ASSIGN(node.placed_position, s.optional_integer(5));
    out.push_back(std::move(node));
  }
  return out;
}

// Effective positions count here, not the order of the query: a node proposed at 4 but placed at 1
// comes before one at 2.
void sort_by_placement(const std::vector<ProposalNode>& nodes, std::vector<size_t>& group) {
  std::stable_sort(group.begin(), group.end(), [&](size_t a, size_t b) {
    const int64_t pa = effective_placement(nodes[a]).position;
    const int64_t pb = effective_placement(nodes[b]).position;
    if (pa != pb) return pa < pb;
    return nodes[a].id < nodes[b].id;  // std::string compares bytes, a prefix first
  });
}

}  // namespace

Placement effective_placement(const ProposalNode& node) {
  // The flag decides, not placed_parent: a placed node without a parent was put at the top, even
  // if the proposal named one.
  if (node.placed) return {node.placed_parent, node.placed_position.value_or(0)};
  return {node.parent_proposal_id, node.position};
}

ProposalChildren proposal_children(const std::vector<ProposalNode>& nodes) {
  // The set holds views into the nodes' own ids, so the list must not change while it is in use.
  std::set<std::string_view> ids;
  for (const ProposalNode& node : nodes) ids.insert(node.id);
  ProposalChildren tree;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const std::optional<std::string> parent = effective_placement(nodes[i]).parent;
    if (!parent || *parent == nodes[i].id || !ids.contains(*parent))
      tree.roots.push_back(i);
    else
      tree.children[*parent].push_back(i);
  }
  sort_by_placement(nodes, tree.roots);
  for (auto& [parent, group] : tree.children) sort_by_placement(nodes, group);
  return tree;
}

std::vector<OutlineEntry> proposal_outline(const std::vector<ProposalNode>& nodes) {
  const ProposalChildren tree = proposal_children(nodes);
  std::vector<bool> visited(nodes.size(), false);
  std::vector<OutlineEntry> outline;
  outline.reserve(nodes.size());
  auto visit = [&](size_t start) {
    // An explicit stack replaces recursion, so a very long chain of parents cannot exhaust the
    // call stack.
    std::vector<OutlineEntry> stack{{start, 0}};
    while (!stack.empty()) {
      const OutlineEntry top = stack.back();
      stack.pop_back();
      // A cycle leads back to a node already listed, and skipping it ends the walk.
      if (visited[top.index]) continue;
      visited[top.index] = true;
      outline.push_back(top);
      auto found = tree.children.find(nodes[top.index].id);
      if (found == tree.children.end()) continue;
      // Without the cap, 255 + 1 would wrap to 0 in a uint8_t.
      const auto next_depth = static_cast<uint8_t>(top.depth == 255 ? 255 : top.depth + 1);
      // Pushed last to first, so that the first child is popped first.
      for (auto child = found->second.rbegin(); child != found->second.rend(); ++child)
        stack.push_back({*child, next_depth});
    }
  };
  for (size_t root : tree.roots) visit(root);
  // No root leads to a cycle, so its first node in list order becomes a starting point at depth 0.
  for (size_t i = 0; i < nodes.size(); ++i)
    if (!visited[i]) visit(i);
  return outline;
}

Result<std::vector<ProposalNode>> load_proposal_nodes(sql::Connection& conn, std::string_view generation_id) {
  return read_nodes(conn, kAllNodesSql, generation_id);
}

Result<std::vector<ProposalNode>> load_pending_nodes(sql::Connection& conn, std::string_view generation_id) {
  return read_nodes(conn, kPendingNodesSql, generation_id);
}

}  // namespace mor
