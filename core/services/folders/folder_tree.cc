/*
 * Loads the folders into a map and walks it downwards. The map stores only parent links, so both
 * downward walks first build the child lists with folder_children. Each walk has its own guard
 * against loops: a set of seen ids for the subtree, a level budget for the height.
 */
#include "core/services/folders/folder_tree.h"

#include <algorithm>
#include <unordered_set>

#include "core/base/text.h"

namespace mor {

namespace {

constexpr int kMaxLevelsDown = 64;

int64_t height_below(const FolderChildren& children, const std::string& id, int levels_left) {
  if (levels_left == 0) return 0;
  auto it = children.find(id);
  if (it == children.end()) return 0;
  int64_t highest = 0;
  for (const std::string& child : it->second) highest = std::max(highest, height_below(children, child, levels_left - 1));
  // One level for having children, plus the tallest child: top > a > a1 gives 0 for a1, 1 for a
  // and 2 for top.
  return 1 + highest;
}

}  // namespace

Result<FolderTree> load_folder_tree(sql::Connection& conn) {
  MOR_ASSIGN(auto stmt,
             conn.cached("SELECT id, parent_id, name, archived_at IS NOT NULL, rev FROM folders WHERE deleted_at IS NULL"));
  FolderTree tree;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return tree;
    MOR_ASSIGN(std::string id, stmt.text(0));
    FolderNode node;
    MOR_ASSIGN(node.parent_id, stmt.optional_text(1));
    MOR_ASSIGN(node.name, stmt.text(2));
    MOR_ASSIGN(node.archived, stmt.flag(3));
    MOR_ASSIGN(node.rev, stmt.integer(4));
    tree.emplace(std::move(id), std::move(node));
  }
}

FolderChildren folder_children(const FolderTree& tree) {
  FolderChildren children;
  for (const auto& [id, node] : tree)
    if (node.parent_id) children[*node.parent_id].push_back(id);
  return children;
}

std::vector<std::string> folder_subtree(const FolderTree& tree, const std::string& id) {
  const FolderChildren children = folder_children(tree);
  std::vector<std::string> out{id};
  std::unordered_set<std::string> seen{id};
  // The result doubles as the queue; indexing stays valid while push_back grows it.
  for (size_t i = 0; i < out.size(); ++i) {
    auto it = children.find(out[i]);
    if (it == children.end()) continue;
    std::vector<std::pair<std::string, std::string>> keyed;  // (lower-cased name, id)
    // Child ids come from the tree's own keys, so at() finds them.
    for (const std::string& child : it->second) keyed.emplace_back(unicode_lower(tree.at(child).name), child);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [key, child] : keyed)
      if (seen.insert(child).second) out.push_back(std::move(child));
  }
  return out;
}

int64_t folder_subtree_height(const FolderTree& tree, const std::string& id) {
  // With 65 levels to spend, a loop ends with a height of 65, far over the nesting limit.
  return height_below(folder_children(tree), id, kMaxLevelsDown + 1);
}

}  // namespace mor
