// The conversion commands of the review: reading a conversion or proposal as
// the pages show it, and approving its draft into a notebook.
#include "app/commands/ai_command_guard.h"
#include "app/commands/command_table.h"
#include "app/commands/generation_reply.h"
#include "core/services/proposals/approve_generation.h"

namespace mor::app {

void register_conversion_review_commands(CommandTable& t) {
  t.add("ai_conversion_get", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    return generation_reply(get_conversion(*s.state->vault.shared, id));
  });
  t.add("ai_conversion_approve", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    const Vault& vault = s.state->vault;
    if (auto user = require_user(vault.actor, "approve a draft"); !user) return answer_null(user);
    return answer(approve_generation(vault, vault.actor, id), [](const std::string& notebook_id) { return notebook_id; });
  });
}

}  // namespace mor::app
