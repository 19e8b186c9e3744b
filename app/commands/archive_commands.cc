// The Archive's own commands: its listing and the deletions from it.
#include "app/commands/command_table.h"
#include "app/state/app_state.h"
#include "core/services/archive/archive_operations.h"
#include "core/services/archive/load_archive.h"

namespace mor::app {

// Each handler gets the app state first and then its arguments, and returns at the first failure,
// so the archive operation runs only once everything it needs has been read.
void register_archive_commands(CommandTable& t) {
  t.add("archive_list", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    return answer(load_archive(state->vault), serialize_archive_listing);
  });
  t.add("archive_delete_folder", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    // Answers counts, not the remaining listing; a page that shows the Archive has to ask for
    // archive_list again.
    return answer(delete_archived_folder(state->vault, id), serialize_archive_counts);
  });
  t.add("archive_delete_context", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    return answer(delete_archived_context(state->vault, id), serialize_archive_counts);
  });
}

}  // namespace mor::app
