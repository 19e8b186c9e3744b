// The folder operations of the pages: each one write as the handle's actor,
// its checks made against the FolderTree read inside that write, so checks
// and writes see one state. The first failing check ends the operation and
// nothing is written. None writes a revision; each change is one change-log row.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records/context.h"
#include "core/records/folder.h"
#include "core/vault/vault.h"

namespace mor {

struct NewFolder {
  std::string name;
  std::optional<std::string> parent_id;  // absent: top level
};

// The name rule, a live parent at level 2 at most ("folders can be nested up
// to 3 levels deep"), no live sibling of the same name in full Unicode lower
// case ("there is already a folder called “<name>” here").
Result<Folder> create_folder(const Vault& vault, const NewFolder& input);

// The name rule, a live folder, then: the very same name writes nothing; a
// sibling's name (itself left out, so a change of case is allowed) is refused
// with "there is already a folder called “<name>” here".
Result<Folder> rename_folder(const Vault& vault, std::string_view id, std::string_view name);

// A live folder and, when given, a live new parent; the current parent writes
// nothing; not into itself or beneath itself; the new parent's level + 1 +
// the folder's height at most 3; no sibling of its name there
// ("there is already a folder called “<name>” there").
Result<Folder> move_folder(const Vault& vault, std::string_view id, const std::optional<std::string>& parent_id);

// Only a live folder that holds nothing: no subfolder (archived ones count),
// no context, no archived context; otherwise "this folder still holds …".
// Leaves a tombstone.
Status delete_folder(const Vault& vault, std::string_view id);

// Files a context outside the Archive in a live folder, or at the top level
// (none); its current folder writes nothing.
Result<Context> set_context_folder(const Vault& vault, std::string_view context_id,
                                   const std::optional<std::string>& folder_id);

}  // namespace mor
