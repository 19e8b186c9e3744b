// The folders the sidebar shows: every live folder outside the Archive.
#pragma once

#include <vector>

#include "core/records/folder.h"
#include "core/vault/vault.h"

namespace mor {

// By name without regard to case, then in the order they were made.
Result<std::vector<Folder>> list_folders(const Vault& vault);

OrderedJson serialize_folders(const std::vector<Folder>& folders);

}  // namespace mor
