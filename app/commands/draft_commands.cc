// The user's decisions on a draft: discarding it, retitling it, and editing
// one of its sections. Each passes the AI guard first; the retitle and the
// edit answer with the draft's view after the change.
#include "app/commands/ai_command_guard.h"
#include "app/commands/command_table.h"
#include "app/commands/generation_reply.h"
#include "app/commands/record_fields.h"
#include "core/services/conversion/draft_decisions.h"

namespace mor::app {

template <>
struct RecordDecoder<DraftEdit> {
  static std::expected<DraftEdit, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    DraftEdit edit;
    MOR_ASSIGN(edit.proposal_id, f.required<std::string>("proposal_id"));
    MOR_ASSIGN(edit.title, f.optional<std::string>("title"));
    MOR_ASSIGN(edit.body, f.optional<std::string>("body"));
    MOR_ASSIGN(edit.included, f.optional<bool>("included"));
    MOR_ASSIGN(auto reset, f.optional_not_null<bool>("reset"));
    MOR_ASSIGN(edit.accept_replacement, f.optional<bool>("accept_replacement"));
    edit.reset = reset.value_or(false);
    return edit;
  }
};

void register_draft_commands(CommandTable& t) {
  t.add("ai_conversion_discard", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    return answer_null(discard_generation(s.state->vault, id));
  });
  t.add("ai_conversion_draft_title", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    MOR_ASSIGN(auto title, c.optional<std::string>("title"));
    return generation_reply(retitle_draft(s.state->vault, id, title));
  });
  t.add("ai_conversion_draft_edit", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto edit, c.required_record<DraftEdit>("edit"));
    return generation_reply(edit_draft_section(s.state->vault, edit));
  });
}

}  // namespace mor::app
