// The folder commands: creating, listing, renaming, moving and deleting
// folders, filing a context in one, and putting a folder into the Archive
// and back.
#include "app/commands/active_context.h"
#include "app/commands/command_table.h"
#include "app/commands/record_fields.h"
#include "app/state/app_state.h"
#include "core/records/context_json.h"
#include "core/services/archive/archive_operations.h"
#include "core/services/folders/folder_list.h"
#include "core/services/folders/folder_operations.h"

namespace mor::app {

// Only the name is required. An absent parent_id stays an empty optional, and create_folder
// decides what that means.
template <>
struct RecordDecoder<NewFolder> {
  static std::expected<NewFolder, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    NewFolder input;
    MOR_ASSIGN(input.name, f.required<std::string>("name"));
    MOR_ASSIGN(input.parent_id, f.optional<std::string>("parent_id"));
    return input;
  }
};

// Each handler fetches the app state first, then its arguments, and calls the service last, so a
// missing or mistyped argument ends the command before the vault is touched.
void register_folder_commands(CommandTable& t) {
  t.add("folder_create", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(NewFolder input, c.required_record<NewFolder>("input"));
    return answer(create_folder(state->vault, input), serialize_folder);
  });
  t.add("folder_list", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    return answer(list_folders(state->vault), serialize_folders);
  });
  t.add("folder_rename", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    MOR_ASSIGN(std::string name, c.required<std::string>("name"));
    return answer(rename_folder(state->vault, id, name), serialize_folder);
  });
  t.add("folder_move", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    // Leaving out parent_id is not an error: move_folder is still called, with an empty optional
    // in place of a parent.
    MOR_ASSIGN(std::optional<std::string> parent_id, c.optional<std::string>("parent_id"));
    return answer(move_folder(state->vault, id, parent_id), serialize_folder);
  });
  t.add("folder_delete", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    return answer_null(delete_folder(state->vault, id));
  });
  t.add("context_set_folder", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    // As with a folder's parent, an absent folder_id is passed on as an empty optional. The reply
    // is the context that was filed, not the folder.
    MOR_ASSIGN(std::optional<std::string> folder_id, c.optional<std::string>("folder_id"));
    return answer(set_context_folder(state->vault, id, folder_id), serialize_context);
  });
  t.add("folder_archive", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    // The result is kept in a variable because a step has to run between the archiving and the
    // reply. The active context is looked at only after archive_folder has succeeded; a failed
    // call leaves it alone and goes straight to the error reply. That step takes the whole app
    // state, not just the vault.
    auto counts = archive_folder(state->vault, id);
    if (counts) clear_archived_active_context(*state);
    return answer(std::move(counts), serialize_archive_counts);
  });
  t.add("folder_restore", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    // Restoring has no counterpart to the clearing in folder_archive: this handler does not set an
    // active context again.
    return answer(restore_folder(state->vault, id), serialize_restore_outcome);
  });
}

}  // namespace mor::app
