/*
 * Adds one folder inside a single write transaction and returns it as read back from the database.
 * The name is checked first, then the parent and the siblings against a tree loaded in that
 * transaction, and only then are the row and its change-log entry written.
 */
#include <fmt/format.h>

#include "core/base/ids.h"
#include "core/services/folders/folder_rules.h"
#include "core/services/folders/folder_operations.h"
#include "core/vault/write_tx.h"

namespace mor {

Result<Folder> create_folder(const Vault& vault, const NewFolder& input) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<Folder> {
    MOR_ASSIGN(std::string name, check_folder_name(input.name));
    MOR_ASSIGN(FolderTree tree, load_folder_tree(tx.conn));
    if (input.parent_id) {
      MOR_TRY(require_live_folder(tree, *input.parent_id));
      // The new folder sits one level below its parent: a parent at level 2 passes, one at level 3
      // would make a fourth level.
      if (folder_depth(tree, input.parent_id) >= kFolderNestingLimit)
        return fail(CoreError::invalid(fmt::format("folders can be nested up to {} levels deep", kFolderNestingLimit)));
    }
    if (folder_name_taken(tree, input.parent_id, name))
      return fail(CoreError::invalid(fmt::format("there is already a folder called \u201c{}\u201d here", name)));

    const std::string id = new_uuid_v7();
    MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO folders(id, parent_id, name, created_at, updated_at, origin_kind, "
                                         "origin_identity) VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?6)"));
    stmt.bind(1, id).bind(2, input.parent_id).bind(3, name).bind(4, tx.now);
    stmt.bind(5, actor_kind_word(tx.actor.kind)).bind(6, tx.actor.identity);
    MOR_TRY(stmt.run());
    // The INSERT sets no rev, so this 1 must match what a new row starts with.
    MOR_TRY(record_change(tx, "folder", id, "put", 1));
    return load_folder(tx.conn, id);
  });
}

}  // namespace mor
