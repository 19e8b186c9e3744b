// The checks folder and context writes make against the FolderTree they have
// just read. The walks are bounded so that a damaged parent chain cannot hang
// a write.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/folders/folder_tree.h"

namespace mor {

inline constexpr int64_t kFolderNestingLimit = 3;

// 0 for no folder, 1 at the top level, one more per parent above; a parent
// missing from the tree ends the walk, and so do 64 steps (giving 65).
int64_t folder_depth(const FolderTree& tree, const std::optional<std::string>& id);

// Whether a folder beside `parent_id` that is not archived and not `leave_out`
// has the same name once both are lower-cased in full Unicode.
bool folder_name_taken(const FolderTree& tree, const std::optional<std::string>& parent_id, std::string_view name,
                       const std::optional<std::string>& leave_out = std::nullopt);

// The first of "<base> (n)", n = first, first + 1, …, that folder_name_taken does not find there.
std::string free_folder_name(const FolderTree& tree, const std::optional<std::string>& parent_id, std::string_view base,
                             const std::optional<std::string>& leave_out, int64_t first = 2);

// The name without a trailing " (<digits>)" (kept whole when that is all there is): "Work (2)" -> "Work".
std::string_view folder_name_base(std::string_view name);

// The folder's node, archived or not; NotFound "folder <id>" when it is not in the tree.
Result<FolderNode*> folder_in_tree(FolderTree& tree, std::string_view id);

// NotFound "folder <id>" when not in the tree; Invalid "“<name>” is in the Archive. Restore it first".
Status require_live_folder(const FolderTree& tree, std::string_view id);

// The same rule for a context being put in a folder: reads the tree, then checks.
Status require_folder_for_context(sql::Connection& conn, std::string_view folder_id);

struct FolderContext {
  std::string id;
  bool archived = false;
};

// The live contexts filed in the given folders, folder by folder in the given
// order; with `archived_only` the unarchived ones are left out.
Result<std::vector<FolderContext>> folder_contexts(sql::Connection& conn, const std::vector<std::string>& folder_ids,
                                                   bool archived_only);

}  // namespace mor
