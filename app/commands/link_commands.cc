// The link commands: adding or reviving a link, removing one, and a context's links.
#include "app/commands/command_table.h"
#include "app/commands/record_fields.h"
#include "app/state/app_state.h"
#include "core/services/thoughts/link_json.h"
#include "core/services/thoughts/links_read.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor::app {

// Fields are read in a fixed order and the first that fails ends the decoding with its error, so a
// record with several bad fields is refused for the earliest: a bad from_type hides a missing
// to_id.
template <>
struct RecordDecoder<NewLink> {
  static std::expected<NewLink, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    NewLink input;
    MOR_ASSIGN(input.from_type, f.required<EntityType>("from_type"));
    MOR_ASSIGN(input.from_id, f.required<std::string>("from_id"));
    MOR_ASSIGN(input.to_type, f.required<EntityType>("to_type"));
    MOR_ASSIGN(input.to_id, f.required<std::string>("to_id"));
    MOR_ASSIGN(input.relation, f.required<Relation>("relation"));
    // The one field a record may leave out; the link still decodes without it.
    MOR_ASSIGN(input.note, f.optional<std::string>("note"));
    return input;
  }
};

void register_link_commands(CommandTable& t) {
  t.add("link_add", [](const CommandContext& c) -> Outcome {
    // The state is fetched before the input is read, so a call made before the vault is ready gets
    // that refusal and not one about its arguments.
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(NewLink input, c.required_record<NewLink>("input"));
    return answer(add_link(state->vault, input), link_json);
  });
  t.add("link_remove", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    return answer_null(remove_link(state->vault, id));
  });
  t.add("link_list_for_context", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto context_id, c.required<std::string>("context_id"));
    // The list is made of views, not of the plain link that link_add answers, hence the different
    // JSON writer.
    return answer(list_context_links(state->vault, context_id),
                  [](const std::vector<LinkView>& views) { return link_views_json(views); });
  });
}

}  // namespace mor::app
