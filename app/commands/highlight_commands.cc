// The highlight commands: adding a coloured span and removing highlights.
#include "app/commands/command_table.h"
#include "app/state/app_state.h"
#include "core/services/thoughts/entry_json.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor::app {

// The handlers check only that arguments are present and of the right type; start and end go to
// add_highlight as they came.
void register_highlight_commands(CommandTable& t) {
  t.add("highlight_add", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto entry_id, c.required<std::string>("entry_id"));
    MOR_ASSIGN(int64_t start, c.required<int64_t>("start"));
    MOR_ASSIGN(int64_t end, c.required<int64_t>("end"));
    MOR_ASSIGN(auto color, c.required<std::string>("color"));
    // The reply is a list of highlights, not just a single new one.
    return answer(add_highlight(state->vault, entry_id, start, end, color),
                  [](const std::vector<Highlight>& highlights) { return highlights_json(highlights); });
  });
  t.add("highlight_remove", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    // Takes a list, so several highlights go in one call. Success is answered with null.
    MOR_ASSIGN(auto ids, c.required<std::vector<std::string>>("ids"));
    return answer_null(remove_highlights(state->vault, ids));
  });
}

}  // namespace mor::app
