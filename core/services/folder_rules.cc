/*
 * Judges folder writes against a tree held in memory: nesting depth, sibling names, and whether a
 * folder exists outside the Archive. The first three functions read only the tree they are given,
 * so their answers are as fresh as that tree. require_folder_for_context loads a tree itself and
 * hands it to require_live_folder.
 */
#include "core/services/folder_rules.h"

#include <fmt/format.h>

#include "core/base/text.h"

namespace mor {

namespace {
constexpr int kMaxWalkSteps = 64;
}  // namespace

int64_t folder_depth(const FolderTree& tree, const std::optional<std::string>& id) {
  if (!id) return 0;
  int64_t depth = 1;
  const std::string* current = &*id;
  for (int step = 0; step < kMaxWalkSteps; ++step) {
    auto it = tree.find(*current);
    // A missing parent was counted before its lookup failed, so a folder under one gives 2.
    if (it == tree.end() || !it->second.parent_id) return depth;
    current = &*it->second.parent_id;
    ++depth;
  }
  return depth;
}

bool folder_name_taken(const FolderTree& tree, const std::optional<std::string>& parent_id, std::string_view name,
                       const std::optional<std::string>& leave_out) {
  // Stricter than the schema's unique index, which folds ASCII letters only.
  const std::string lowered = unicode_lower(name);
  for (const auto& [id, node] : tree) {
    // Parents compare as optionals: no parent matches only other top-level folders.
    if (node.archived || (leave_out && id == *leave_out) || node.parent_id != parent_id) continue;
    if (unicode_lower(node.name) == lowered) return true;
  }
  return false;
}

Status require_live_folder(const FolderTree& tree, std::string_view id) {
  auto it = tree.find(std::string(id));
  if (it == tree.end()) return fail(CoreError::not_found("folder " + std::string(id)));
  if (it->second.archived)
    return fail(CoreError::invalid(fmt::format("\u201c{}\u201d is in the Archive. Restore it first", it->second.name)));
  return {};
}

Status require_folder_for_context(sql::Connection& conn, std::string_view folder_id) {
  MOR_ASSIGN(FolderTree tree, load_folder_tree(conn));
  return require_live_folder(tree, folder_id);
}

}  // namespace mor
