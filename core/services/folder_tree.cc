/*
 * Reads the undeleted folders row by row into a map keyed by id, with archived ones flagged rather
 * than dropped; a read that fails ends the load with its error, not a partial tree.
 */
#include "core/services/folder_tree.h"

namespace mor {

Result<FolderTree> load_folder_tree(sql::Connection& conn) {
  MOR_ASSIGN(auto stmt,
             conn.cached("SELECT id, parent_id, name, archived_at IS NOT NULL, rev FROM folders WHERE deleted_at IS NULL"));
  FolderTree tree;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return tree;
    MOR_ASSIGN(std::string id, stmt.text(0));
    FolderNode node;
    MOR_ASSIGN(node.parent_id, stmt.optional_text(1));
    MOR_ASSIGN(node.name, stmt.text(2));
    MOR_ASSIGN(node.archived, stmt.flag(3));
    MOR_ASSIGN(node.rev, stmt.integer(4));
    tree.emplace(std::move(id), std::move(node));
  }
}

}  // namespace mor
