// The folder commands whose operations exist so far: creating and listing folders.
#include "app/commands/command_table.h"
#include "app/commands/record_fields.h"
#include "app/state/app_state.h"
#include "core/services/folders/folder_list.h"
#include "core/services/vault_operations.h"

namespace mor::app {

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
}

}  // namespace mor::app
