// Putting a context or a whole folder branch into the Archive.
#include "core/services/archive/archive_operations.h"
#include "core/services/folders/column_updates.h"
#include "core/services/folders/folder_rules.h"
#include "core/vault/write_tx.h"

namespace mor {

// The load, the update and the second load share one write transaction, so the caller gets the row
// as it is after the change.
Result<Context> archive_context(const Vault& vault, std::string_view id) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<Context> {
    MOR_ASSIGN(Context context, load_context(tx.conn, id));
    // A context that is already archived comes back as it stands, keeping its first archived_at.
    if (context.archived_at) return context;
    MOR_TRY(update_context_columns(tx, id, "archived_at = ?3", {tx.now}));
    return load_context(tx.conn, id);
  });
}

Result<ArchiveCounts> archive_folder(const Vault& vault, std::string_view id) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<ArchiveCounts> {
    MOR_ASSIGN(FolderTree tree, load_folder_tree(tx.conn));
    const std::string key(id);
    MOR_ASSIGN(FolderNode * node, folder_in_tree(tree, key));
    ArchiveCounts counts;
    // An archived top folder ends the call here, before its branch or contexts are looked at.
    if (node->archived) return counts;
    const std::vector<std::string> branch = folder_subtree(tree, key);
    // Parents before children: the schema refuses a live folder inside an archived one the other way round.
    for (const std::string& folder : branch) {
      FolderNode& node = tree.at(folder);
      // A subfolder archived earlier keeps its own time and is not counted: a live top with one
      // archived and one live child adds 2.
      if (node.archived) continue;
      MOR_TRY(update_folder_columns(tx, folder, "archived_at = ?3", {tx.now}));
      node.archived = true;
      ++counts.folders;
    }
    // The branch still lists the folders skipped above, so their contexts are looked up too.
    MOR_ASSIGN(auto contexts, folder_contexts(tx.conn, branch, false));
    for (const FolderContext& context : contexts) {
      if (context.archived) continue;
      MOR_TRY(update_context_columns(tx, context.id, "archived_at = ?3", {tx.now}));
      ++counts.contexts;
    }
    return counts;
  });
}

}  // namespace mor
