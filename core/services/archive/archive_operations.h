// Putting contexts and folders into the Archive, bringing them back, and
// deleting from it. Archiving is not a status: it sets archived_at and keeps
// folder_id and parent_id, so a restore puts things back where they were.
// Each operation is one write as the handle's actor; archiving and restoring
// write through the column updates (no revision, last_active_at unchanged).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.h"
#include "core/records/context.h"
#include "core/vault/vault.h"

namespace mor {

// What an archiving or a deletion from the Archive acted on.
struct ArchiveCounts {
  uint64_t folders = 0;
  uint64_t contexts = 0;
};

struct RestoreOutcome {
  uint64_t folders = 0;
  uint64_t contexts = 0;
  bool at_top_level = false;  // its folder (or parent folder) was unavailable: put at the top level
  std::optional<std::string> renamed_to;  // the restored folder's new name when its own was taken
};

// An archived context writes nothing and is given as stored.
Result<Context> archive_context(const Vault& vault, std::string_view id);

// The folder, every folder beneath it and every context filed in them, all
// with one archived_at (folders parents first, then contexts); only what was
// not archived yet is written and counted. An archived folder counts zeros.
Result<ArchiveCounts> archive_folder(const Vault& vault, std::string_view id);

// Invalid "this context is not in the Archive". Back into its folder when that
// is live and outside the Archive, else to the top level.
Result<RestoreOutcome> restore_context(const Vault& vault, std::string_view id);

// Invalid "this folder is not in the Archive". Back under its parent when that
// is live and the tree stays within three levels, else to the top level; then
// every archived folder beneath it (parents first) and every archived context
// of the branch. A name taken among the new siblings becomes "<base> (n)".
Result<RestoreOutcome> restore_folder(const Vault& vault, std::string_view id);

// Tombstones an archived folder's whole branch with every context filed in it
// (archived or not), sub-contexts before their parents; refused as a whole
// when a context of the branch has a live sub-context elsewhere.
Result<ArchiveCounts> delete_archived_folder(const Vault& vault, std::string_view id);

// Tombstones an archived context (delete_context); counts 0 folders, 1 context.
Result<ArchiveCounts> delete_archived_context(const Vault& vault, std::string_view id);

// {folders, contexts}
OrderedJson serialize_archive_counts(const ArchiveCounts& counts);
// {folders, contexts, at_top_level, renamed_to}
OrderedJson serialize_restore_outcome(const RestoreOutcome& outcome);

}  // namespace mor
