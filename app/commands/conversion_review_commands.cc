// The conversion commands of the review: reading a conversion or proposal as
// the pages show it.
#include "app/commands/ai_command_guard.h"
#include "app/commands/command_table.h"
#include "app/commands/generation_reply.h"

namespace mor::app {

void register_conversion_review_commands(CommandTable& t) {
  t.add("ai_conversion_get", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    return generation_reply(get_conversion(*s.state->vault.shared, id));
  });
}

}  // namespace mor::app
