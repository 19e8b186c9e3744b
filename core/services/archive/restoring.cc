// Bringing a context or a folder branch back from the Archive, to where it
// was when that place is still there, else to the top level. A restore never
// fails for want of its place or its name: it says what it did instead.
#include "core/services/archive/archive_operations.h"
#include "core/services/folders/column_updates.h"
#include "core/services/folders/folder_rules.h"
#include "core/vault/write_tx.h"

namespace mor {

Result<RestoreOutcome> restore_context(const Vault& vault, std::string_view id) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<RestoreOutcome> {
    MOR_ASSIGN(Context context, load_context(tx.conn, id));
    if (!context.archived_at) return fail(CoreError::invalid("this context is not in the Archive"));
    RestoreOutcome outcome{0, 1, false, std::nullopt};
    std::optional<std::string> folder = context.folder_id;
    if (folder) {
      MOR_ASSIGN(FolderTree tree, load_folder_tree(tx.conn));
      if (!require_live_folder(tree, *folder)) {
        folder.reset();
        outcome.at_top_level = true;
      }
    }
    MOR_TRY(update_context_columns(tx, id, "archived_at = NULL, folder_id = ?3", {folder}));
    return outcome;
  });
}

Result<RestoreOutcome> restore_folder(const Vault& vault, std::string_view id) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<RestoreOutcome> {
    MOR_ASSIGN(FolderTree tree, load_folder_tree(tx.conn));
    const std::string key(id);
    MOR_ASSIGN(FolderNode * top, folder_in_tree(tree, key));
    if (!top->archived) return fail(CoreError::invalid("this folder is not in the Archive"));
    const std::vector<std::string> branch = folder_subtree(tree, key);
    const int64_t height = folder_subtree_height(tree, key);

    RestoreOutcome outcome;
    std::optional<std::string> place = top->parent_id;
    if (place && (!require_live_folder(tree, *place) ||
                  folder_depth(tree, place) + 1 + height > kFolderNestingLimit)) {
      place.reset();
      outcome.at_top_level = true;
    }

    // Parents first, so each folder comes back inside one that is no longer archived.
    for (const std::string& folder : branch) {
      FolderNode& node = tree.at(folder);
      if (!node.archived) continue;
      std::optional<std::string> parent = folder == key ? place : node.parent_id;
      std::string name = node.name;
      if (folder_name_taken(tree, parent, name, folder))
        name = free_folder_name(tree, parent, folder_name_base(node.name), folder);
      MOR_TRY(update_folder_columns(tx, folder, "archived_at = NULL, parent_id = ?3, name = ?4",
                                    {parent, std::optional<std::string>(name)}));
      if (folder == key && name != node.name) outcome.renamed_to = name;
      // Later folders of this restore see it live, with its new place and name.
      node.archived = false;
      node.parent_id = std::move(parent);
      node.name = std::move(name);
      ++outcome.folders;
    }
    MOR_ASSIGN(auto contexts, folder_contexts(tx.conn, branch, true));
    for (const FolderContext& context : contexts) {
      MOR_TRY(update_context_columns(tx, context.id, "archived_at = NULL"));
      ++outcome.contexts;
    }
    return outcome;
  });
}

OrderedJson serialize_archive_counts(const ArchiveCounts& counts) {
  OrderedJson j = OrderedJson::object();
  j["folders"] = counts.folders;
  j["contexts"] = counts.contexts;
  return j;
}

OrderedJson serialize_restore_outcome(const RestoreOutcome& outcome) {
  OrderedJson j = OrderedJson::object();
  j["folders"] = outcome.folders;
  j["contexts"] = outcome.contexts;
  j["at_top_level"] = outcome.at_top_level;
  j["renamed_to"] = outcome.renamed_to ? OrderedJson(*outcome.renamed_to) : OrderedJson(nullptr);
  return j;
}

}  // namespace mor
