// The context commands whose operations exist so far: creating a context and
// the context lists the pages load.
#include "app/commands/command_table.h"
#include "app/commands/record_fields.h"
#include "app/state/app_state.h"
#include "core/records/context_json.h"
#include "core/services/contexts/context_lists.h"
#include "core/services/contexts/context_summary_json.h"
#include "core/services/vault_operations.h"

namespace mor::app {

// Which contexts `context_list` lists; no `finished` lists finished and unfinished alike.
struct ContextFilter {
  std::optional<bool> finished;
};

template <>
struct RecordDecoder<ContextFilter> {
  static std::expected<ContextFilter, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    ContextFilter filter;
    MOR_ASSIGN(filter.finished, f.optional<bool>("finished"));
    return filter;
  }
};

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
  t.add("context_list", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(ContextFilter filter, c.required_record<ContextFilter>("filter"));
    return answer(list_context_summaries(state->vault, filter.finished), serialize_context_summaries);
  });
  t.add("context_summaries", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto ids, c.required<std::vector<std::string>>("ids"));
    return answer(context_summaries_of(state->vault, ids), serialize_context_summaries);
  });
}

}  // namespace mor::app
