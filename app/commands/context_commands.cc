// The context commands whose operations exist so far: creating a context.
#include "app/commands/command_table.h"
#include "app/commands/record_fields.h"
#include "app/state/app_state.h"
#include "core/records/context_json.h"
#include "core/services/vault_operations.h"

namespace mor::app {

template <>
struct RecordDecoder<NewContext> {
  static std::expected<NewContext, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    NewContext input;
    MOR_ASSIGN(input.title, f.required<std::string>("title"));
    MOR_ASSIGN(input.description, f.optional<std::string>("description"));
    MOR_ASSIGN(input.parent_id, f.optional<std::string>("parent_id"));
    MOR_ASSIGN(input.folder_id, f.optional<std::string>("folder_id"));
    return input;
  }
};

void register_context_commands(CommandTable& t) {
  t.add("context_create", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(NewContext input, c.required_record<NewContext>("input"));
    return answer(create_context(state->vault, input), serialize_context);
  });
}

}  // namespace mor::app
