// Deleting from the Archive: an archived context, or an archived folder with
// its whole branch. Both leave tombstones; the trash can bring a context back
// (into the Archive), never a folder. Applied whole or not at all.
#include "core/services/archive/archive_operations.h"
#include "core/services/contexts/delete_context.h"
#include "core/services/folders/folder_rules.h"
#include "core/vault/write_tx.h"

namespace mor {

namespace {

// Deletes the contexts in passes: a context waits while it still has live
// sub-contexts, which may be deleted later in the same pass order. A pass that
// deletes nothing means a sub-context lies outside the branch.
Result<uint64_t> delete_branch_contexts(WriteTx& tx, std::vector<std::string> remaining) {
  uint64_t deleted = 0;
  while (!remaining.empty()) {
    std::vector<std::string> held_back;
    for (std::string& id : remaining) {
      MOR_ASSIGN(int64_t subcontexts, count_live_subcontexts(tx.conn, id));
      if (subcontexts > 0) {
        held_back.push_back(std::move(id));
        continue;
      }
      MOR_TRY(delete_context(tx, id));
      ++deleted;
    }
    if (held_back.size() == remaining.size())
      return fail(CoreError::invalid(
          "a context in this folder has sub-contexts somewhere else. Move or delete those first"));
    remaining = std::move(held_back);
  }
  return deleted;
}

}  // namespace

Result<ArchiveCounts> delete_archived_folder(const Vault& vault, std::string_view id) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<ArchiveCounts> {
    MOR_ASSIGN(FolderTree tree, load_folder_tree(tx.conn));
    const std::string key(id);
    MOR_ASSIGN(FolderNode * node, folder_in_tree(tree, key));
    if (!node->archived) return fail(CoreError::invalid("only a folder in the Archive can be deleted from it"));
    const std::vector<std::string> branch = folder_subtree(tree, key);
    MOR_ASSIGN(auto contexts, folder_contexts(tx.conn, branch, false));
    std::vector<std::string> ids;
    for (FolderContext& context : contexts) ids.push_back(std::move(context.id));

    ArchiveCounts counts;
    MOR_ASSIGN(counts.contexts, delete_branch_contexts(tx, std::move(ids)));
    MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE folders SET deleted_at = ?2, updated_at = ?2, rev = rev + 1 WHERE id = ?1"));
    for (const std::string& folder : branch) {
      stmt.reset();
      stmt.bind(1, folder).bind(2, tx.now);
      MOR_TRY(stmt.run());
      MOR_TRY(record_change(tx, "folder", folder, "delete", tree.at(folder).rev + 1));
    }
    counts.folders = branch.size();
    return counts;
  });
}

Result<ArchiveCounts> delete_archived_context(const Vault& vault, std::string_view id) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<ArchiveCounts> {
    MOR_ASSIGN(Context context, load_context(tx.conn, id));
    if (!context.archived_at) return fail(CoreError::invalid("only a context in the Archive can be deleted from it"));
    MOR_TRY(delete_context(tx, id));
    return ArchiveCounts{0, 1};
  });
}

}  // namespace mor
