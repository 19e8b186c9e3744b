/*
 * Holds the checks and naming helpers that folder writes use on a loaded tree, plus the lookup of
 * contexts filed in folders. The tree functions see only the snapshot they are given, so a caller
 * should load it in the transaction it writes in. Two functions take a connection instead and
 * query it themselves.
 */
#include "core/services/folders/folder_rules.h"

#include <fmt/format.h>

#include "core/base/outside_text.h"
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
    // The parent was counted before this lookup, so a folder whose parent is missing gives 2.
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
    // Parents compare as optionals, so no parent matches only other top-level folders.
    if (node.archived || (leave_out && id == *leave_out) || node.parent_id != parent_id) continue;
    if (unicode_lower(node.name) == lowered) return true;
  }
  return false;
}

std::string free_folder_name(const FolderTree& tree, const std::optional<std::string>& parent_id, std::string_view base,
                             const std::optional<std::string>& leave_out, int64_t first) {
  // Ends because each n gives a new name and the tree is finite. The bare base is not tried:
  // callers get a numbered name even when the base is free.
  for (int64_t n = first;; ++n) {
    std::string candidate = fmt::format("{} ({})", base, n);
    if (!folder_name_taken(tree, parent_id, candidate, leave_out)) return candidate;
  }
}

std::string_view folder_name_base(std::string_view name) {
  // The shortest suffix, " (2)", takes 4 characters.
  if (name.size() < 4 || name.back() != ')') return name;
  // Starts at the closing bracket and moves left over the digits. For "Work (2)" it goes from 7 to
  // 6, leaving one digit, with "(" at 5 and the space at 4, so the first 4 characters are kept.
  size_t open = name.size() - 1;
  while (open > 0 && name[open - 1] >= '0' && name[open - 1] <= '9') --open;
  const size_t digits = name.size() - 1 - open;
  // open now indexes the first digit; " (" must stand right before it, and not at the very start.
  if (digits == 0 || open < 2 || name[open - 1] != '(' || name[open - 2] != ' ' || open - 2 == 0) return name;
  // A view into the caller's text, which must outlive it.
  return name.substr(0, open - 2);
}

// The pointer leads into the caller's tree, so changes through it alter that tree, and it is valid
// only while the entry exists.
Result<FolderNode*> folder_in_tree(FolderTree& tree, std::string_view id) {
  auto it = tree.find(std::string(id));
  if (it == tree.end()) return fail(not_found_named("folder", id));
  return &it->second;
}

Status require_live_folder(const FolderTree& tree, std::string_view id) {
  auto it = tree.find(std::string(id));
  if (it == tree.end()) return fail(not_found_named("folder", id));
  if (it->second.archived)
    return fail(CoreError::invalid(fmt::format("\u201c{}\u201d is in the Archive. Restore it first", it->second.name)));
  return {};
}

Status require_folder_for_context(sql::Connection& conn, std::string_view folder_id) {
  MOR_ASSIGN(FolderTree tree, load_folder_tree(conn));
  return require_live_folder(tree, folder_id);
}

Result<std::vector<FolderContext>> folder_contexts(sql::Connection& conn, const std::vector<std::string>& folder_ids,
                                                   bool archived_only) {
  MOR_ASSIGN(auto stmt,
             conn.cached("SELECT id, archived_at IS NOT NULL FROM contexts WHERE folder_id = ?1 AND deleted_at IS NULL"));
  std::vector<FolderContext> out;
  for (const std::string& folder_id : folder_ids) {
    // One statement serves all the folders, and SQLite refuses new bindings on a statement that
    // has been stepped and not reset.
    stmt.reset();
    stmt.bind(1, folder_id);
    for (;;) {
      MOR_ASSIGN(bool row, stmt.step());
      if (!row) break;
      FolderContext context;
      MOR_ASSIGN(context.archived, stmt.flag(1));
      if (archived_only && !context.archived) continue;
      MOR_ASSIGN(context.id, stmt.text(0));
      out.push_back(std::move(context));
    }
  }
  return out;
}

}  // namespace mor
