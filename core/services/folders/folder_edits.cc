// Renaming, moving and deleting folders, and filing a context in one.
#include <fmt/format.h>

#include "core/services/folders/column_updates.h"
#include "core/services/folders/folder_operations.h"
#include "core/services/folders/folder_rules.h"
#include "core/vault/write_tx.h"

namespace mor {

namespace {

// Changes existing folders and the folder a context is filed in, each operation inside one write
// transaction. Each loads what it needs, runs its checks, returns early when nothing would change,
// and then writes. Renames, moves and filing go through the column updates and read the row back,
// while deletion runs its own UPDATE and logs a "delete". The helpers here only word the refusals.
CoreError name_clash(std::string_view name, std::string_view where) {
  return CoreError::invalid(fmt::format("there is already a folder called \u201c{}\u201d {}", name, where));
}

CoreError too_deep() {
  return CoreError::invalid(fmt::format("folders can be nested up to {} levels deep", kFolderNestingLimit));
}

// "2 folders and 1 archived context": only the counts that are not 0.
std::string held_things(int64_t folders, int64_t contexts, int64_t archived) {
  std::string out;
  auto add = [&](int64_t n, std::string_view noun) {
    if (n == 0) return;
    // The same joiner goes before each later count, so three counts read "1 folder and 1 context
    // and 2 archived contexts".
    if (!out.empty()) out += " and ";
    out += fmt::format("{} {}{}", n, noun, n == 1 ? "" : "s");
  };
  add(folders, "folder");
  add(contexts, "context");
  add(archived, "archived context");
  return out;
}

}  // namespace

Result<Folder> rename_folder(const Vault& vault, std::string_view id, std::string_view name) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<Folder> {
    MOR_ASSIGN(std::string trimmed, check_folder_name(name));
    MOR_ASSIGN(FolderTree tree, load_folder_tree(tx.conn));
    MOR_TRY(require_live_folder(tree, id));
    const std::string key(id);
    // The check above found the id, so at() cannot throw; the reference stays good because the
    // tree is not changed here.
    const FolderNode& node = tree.at(key);
    // Compared after trimming and with case: " work " on "work" writes nothing, "Work" goes on.
    if (trimmed == node.name) return load_folder(tx.conn, id);
    // Leaving out the folder itself lets "work" become "Work", which would otherwise clash with
    // its own old name.
    if (folder_name_taken(tree, node.parent_id, trimmed, key)) return fail(name_clash(trimmed, "here"));
    MOR_TRY(update_folder_columns(tx, id, "name = ?3", {std::optional<std::string>(trimmed)}));
    return load_folder(tx.conn, id);
  });
}

Result<Folder> move_folder(const Vault& vault, std::string_view id, const std::optional<std::string>& parent_id) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<Folder> {
    MOR_ASSIGN(FolderTree tree, load_folder_tree(tx.conn));
    MOR_TRY(require_live_folder(tree, id));
    const std::string key(id);
    const FolderNode& node = tree.at(key);
    if (node.parent_id == parent_id) return load_folder(tx.conn, id);
    if (parent_id) {
      MOR_TRY(require_live_folder(tree, *parent_id));
      // The subtree starts with the folder itself, so this one loop also refuses a move into
      // itself. It runs before the depth test, so such a move gets this message.
      for (const std::string& inside : folder_subtree(tree, key))
        if (inside == *parent_id)
          return fail(CoreError::invalid("a folder cannot be moved inside itself or one of its own folders"));
    }
    // Parent's level, plus one for the folder, plus the levels beneath it. A folder with one level
    // of subfolders fits under a level 1 parent (1 + 1 + 1 = 3) but not under level 2 (4). No
    // parent counts as 0.
    if (folder_depth(tree, parent_id) + 1 + folder_subtree_height(tree, key) > kFolderNestingLimit) return fail(too_deep());
    if (folder_name_taken(tree, parent_id, node.name, key)) return fail(name_clash(node.name, "there"));
    MOR_TRY(update_folder_columns(tx, id, "parent_id = ?3", {parent_id}));
    return load_folder(tx.conn, id);
  });
}

Status delete_folder(const Vault& vault, std::string_view id) {
  return write_tx(vault, [&](WriteTx& tx) -> Status {
    MOR_ASSIGN(FolderTree tree, load_folder_tree(tx.conn));
    MOR_TRY(require_live_folder(tree, id));
    const std::string key(id);
    int64_t subfolders = 0;
    // Archived subfolders are in the tree too, so they also block the deletion.
    for (const auto& [other, node] : tree)
      if (node.parent_id == key) ++subfolders;
    // Passing false fetches archived and unarchived contexts together; the count below splits them
    // for the message.
    MOR_ASSIGN(auto contexts, folder_contexts(tx.conn, {key}, false));
    int64_t archived = 0;
    for (const FolderContext& c : contexts) archived += c.archived ? 1 : 0;
    const int64_t live = static_cast<int64_t>(contexts.size()) - archived;
    if (subfolders + live + archived > 0)
      return fail(CoreError::invalid(fmt::format("this folder still holds {}. Move them out, or archive the folder "
                                                 "instead. Nothing is deleted along with a folder",
                                                 held_things(subfolders, live, archived))));
    MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE folders SET deleted_at = ?2, updated_at = ?2, rev = rev + 1 WHERE id = ?1"));
    stmt.bind(1, id).bind(2, tx.now);
    MOR_TRY(stmt.run());
    // The rev was read in this same transaction, so adding one gives the value the UPDATE has just
    // stored.
    return record_change(tx, "folder", id, "delete", tree.at(key).rev + 1);
  });
}

Result<Context> set_context_folder(const Vault& vault, std::string_view context_id,
                                   const std::optional<std::string>& folder_id) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<Context> {
    MOR_ASSIGN(Context context, load_context(tx.conn, context_id));
    if (context.archived_at) return fail(CoreError::invalid("this context is in the Archive. Restore it first"));
    // Comes before the folder check, so refiling a context where it already is writes nothing and
    // needs no tree.
    if (context.folder_id == folder_id) return context;
    if (folder_id) MOR_TRY(require_folder_for_context(tx.conn, *folder_id));
    // An empty folder_id is stored as NULL, which takes the context out of its folder.
    MOR_TRY(update_context_columns(tx, context_id, "folder_id = ?3", {folder_id}));
    return load_context(tx.conn, context_id);
  });
}

}  // namespace mor
