// Finding things: global search by words everywhere the pages look something
// up, the same search over what the Archive holds, and the Knowledge view's
// search by words and meaning. Any window may call them.
#include "app/commands/command_table.h"
#include "app/state/app_state.h"
#include "core/services/knowledge_search/knowledge_search.h"
#include "core/services/search/search_json.h"
#include "core/services/search/search_vault.h"

namespace mor::app {

namespace {

Outcome run_search(const CommandContext& c, bool archived) {
  MOR_ASSIGN(auto state, c.app_state());
  MOR_ASSIGN(std::string query, c.required<std::string>("query"));
  MOR_ASSIGN(std::optional<int64_t> limit, c.optional<int64_t>("limit"));
  return answer(search_vault(state->vault, query, limit, archived), search_results_json);
}

}  // namespace

void register_search_commands(CommandTable& t) {
  t.add("search", [](const CommandContext& c) { return run_search(c, false); });
  t.add("archive_search", [](const CommandContext& c) { return run_search(c, true); });
  t.add("knowledge_search", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string query, c.required<std::string>("query"));
    MOR_ASSIGN(std::optional<uint64_t> limit, c.optional<uint64_t>("limit"));
    return answer(knowledge_search(state->vault, query, limit), knowledge_search_reply_json);
  });
}

}  // namespace mor::app
