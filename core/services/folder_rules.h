// The checks folder and context writes make against the FolderTree they have
// just read. The walks are bounded so that a damaged parent chain cannot hang
// a write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/services/folder_tree.h"

namespace mor {

inline constexpr int64_t kFolderNestingLimit = 3;

// 0 for no folder, 1 at the top level, one more per parent above; a parent
// missing from the tree ends the walk, and so do 64 steps (giving 65).
int64_t folder_depth(const FolderTree& tree, const std::optional<std::string>& id);

// Whether a folder beside `parent_id` that is not archived and not `leave_out`
// has the same name once both are lower-cased in full Unicode.
bool folder_name_taken(const FolderTree& tree, const std::optional<std::string>& parent_id, std::string_view name,
                       const std::optional<std::string>& leave_out = std::nullopt);

// NotFound "folder <id>" when not in the tree; Invalid "“<name>” is in the Archive. Restore it first".
Status require_live_folder(const FolderTree& tree, std::string_view id);

// The same rule for a context being put in a folder: reads the tree, then checks.
Status require_folder_for_context(sql::Connection& conn, std::string_view folder_id);

}  // namespace mor
