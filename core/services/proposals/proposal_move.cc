/*
 * Works out where a note and its siblings stand after a move, and writes nothing. The checks come
 * first: the note and the new parent must exist, the walk up from that parent must not meet the
 * note, and the note's subtree must still fit the depth limit. Only then are the affected sibling
 * groups renumbered. The walk upwards uses tree_parent and the way down uses the tree from
 * proposal_children, so both must agree on who is a root.
 */
#include "core/services/proposals/proposal_move.h"

#include <algorithm>
#include <fmt/format.h>

namespace mor {

namespace {

// A linear search; should an id occur twice, the first node is taken.
std::optional<size_t> index_of(const std::vector<ProposalNode>& nodes, std::string_view id) {
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].id == id) return i;
  return std::nullopt;
}

// The parent a node hangs under in the tree: none for a root.
std::optional<size_t> tree_parent(const std::vector<ProposalNode>& nodes, size_t i) {
  const std::optional<std::string> parent = effective_placement(nodes[i]).parent;
  // A node naming itself as parent counts as a root, and so does one whose parent is not in the
  // list, through the empty result of index_of.
  if (!parent || *parent == nodes[i].id) return std::nullopt;
  return index_of(nodes, *parent);
}

// Levels below the node in the current tree, each node visited once.
int subtree_height(const std::vector<ProposalNode>& nodes, const ProposalChildren& tree, size_t start) {
  // The marks make the walk end even if the child lists form a loop.
  std::vector<bool> seen(nodes.size(), false);
  std::vector<std::pair<size_t, int>> stack{{start, 0}};
  int height = 0;
  while (!stack.empty()) {
    auto [i, level] = stack.back();
    stack.pop_back();
    if (seen[i]) continue;
    seen[i] = true;
    height = std::max(height, level);
    if (auto found = tree.children.find(nodes[i].id); found != tree.children.end())
      for (size_t child : found->second) stack.emplace_back(child, level + 1);
  }
  return height;
}

const std::vector<size_t>& group_of(const ProposalChildren& tree, const std::optional<size_t>& parent,
                                    const std::vector<ProposalNode>& nodes) {
  // Static because the function returns a reference, which must outlive the call for a parent
  // without children.
  static const std::vector<size_t> kNone;
  if (!parent) return tree.roots;
  auto found = tree.children.find(nodes[*parent].id);
  return found == tree.children.end() ? kNone : found->second;
}

}  // namespace

std::expected<std::vector<ProposalPlacement>, std::string> move_proposal_note(
    const std::vector<ProposalNode>& nodes, std::string_view section_id, const std::optional<std::string>& parent,
    size_t index) {
  const std::optional<size_t> moved = index_of(nodes, section_id);
  if (!moved) return std::unexpected("that note is not in this proposal");
  // Stays empty for a move to the top. A parent that is named but not found is an error and never
  // falls back to the top.
  std::optional<size_t> new_parent;
  if (parent) {
    new_parent = index_of(nodes, *parent);
    if (!new_parent) return std::unexpected("that parent is not in this proposal");
  }

  int parent_depth = 0;
  if (new_parent) {
    // Walk up from the new parent: meeting the section is a cycle, and so is a walk as long as the list.
    std::optional<size_t> at = new_parent;
    size_t steps = 0;
    while (at) {
      if (*at == *moved || steps == nodes.size()) return std::unexpected("a note cannot be moved into itself or beneath itself");
      ++steps;
      at = tree_parent(nodes, *at);
    }
    // The steps include the new parent itself, so this is the depth the moved note will have: 1
    // under a root, 0 at the top.
    parent_depth = static_cast<int>(steps);
  }

  const ProposalChildren tree = proposal_children(nodes);
  // The deepest descendant moves along and must fit too. Under a parent at depth 2 the note lands
  // at depth 3: with three levels below it, 3 + 3 = 6 is allowed, with four it is refused.
  if (parent_depth + subtree_height(nodes, tree, *moved) > kDeepestNesting)
    return std::unexpected(fmt::format("notes nest at most {} levels deep", kDeepestNesting));

  std::vector<ProposalPlacement> out;
  // Gives a whole group the positions 0, 1, 2 and so on, which closes gaps and removes equal
  // positions.
  auto number = [&](const std::vector<size_t>& group, const std::optional<size_t>& owner) {
    for (size_t i = 0; i < group.size(); ++i)
      out.push_back({nodes[group[i]].id,
                     owner ? std::optional<std::string>(nodes[*owner].id) : std::nullopt, static_cast<int64_t>(i)});
  };
  auto without_moved = [&](const std::vector<size_t>& group) {
    std::vector<size_t> rest;
    for (size_t i : group)
      if (i != *moved) rest.push_back(i);
    return rest;
  };

  const std::optional<size_t> old_parent = tree_parent(nodes, *moved);
  // Closes the gap the note leaves behind. Within the same parent this is skipped, or the group
  // would be returned twice with conflicting positions.
  if (old_parent != new_parent) number(without_moved(group_of(tree, old_parent, nodes)), old_parent);
  std::vector<size_t> siblings = without_moved(group_of(tree, new_parent, nodes));
  // The index counts the siblings without the moved note: in A, B, C, moving A to 1 gives B, A, C.
  // An index past the end appends.
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(std::min(index, siblings.size())), *moved);
  number(siblings, new_parent);
  return out;
}

}  // namespace mor
