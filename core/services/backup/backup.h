// A backup: backups / "moraine-<stamp>" holding moraine.db (a compacted copy
// made by VACUUM INTO on a connection of its own) and attachments/<shard>/<file>
// (hard links to the stored files, copies across file systems). The folder is
// built as "moraine-<stamp>.partial" and renamed once complete, so a folder
// with the final name is always a whole backup.
#pragma once

#include <filesystem>

#include "core/vault/vault.h"

namespace mor {

// Parent of the vault folder / "backups" (the vault folder itself when it has no parent).
std::filesystem::path backups_folder_of(const Vault& vault);

// Writes a new backup into an existing backups folder and gives its path.
Result<std::filesystem::path> create_backup_in(const Vault& vault, const std::filesystem::path& backups_folder);

}  // namespace mor
