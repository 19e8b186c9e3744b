// The Knowledge commands over the index and its search model: the state the
// Knowledge view polls (from any window), and from the main window only the
// rebuild of the index and the model's download.
#include <fmt/format.h>

#include "app/commands/command_table.h"
#include "app/state/app_state.h"
#include "core/services/knowledge/rebuild_index.h"
#include "knowledge/download_search_model.h"
#include "knowledge/knowledge_state.h"

namespace mor::app {

namespace {

// Turns a missing indexer into a plain text reply, without the code and message of other errors
// here. The text asks for another try because the indexer may be put in place later.
std::expected<std::shared_ptr<KnowledgeIndexer>, OrderedJson> knowledge_model(const CommandContext& c) {
  auto indexer = c.knowledge();
  if (!indexer) return reject_text(fmt::format("`model` of command `{}` is not ready yet; try again", c.name()));
  return indexer;
}

// The order of the assignments is the order of the keys in the reply, and the tests compare the
// whole text. The error key is present even without an error, as null. Pending is computed from
// the counts: one section with none indexed gives 1.
OrderedJson knowledge_state_json(const KnowledgeState& s) {
  OrderedJson index = OrderedJson::object();
  index["model"] = s.model;
  index["ready"] = s.ready;
  index["sections"] = s.counts.sections;
  index["indexed"] = s.counts.indexed;
  index["pending"] = s.counts.pending();
  OrderedJson model = OrderedJson::object();
  model["state"] = std::string(model_state_word(s.model_state.state));
  model["downloaded"] = s.model_state.downloaded;
  model["total"] = ModelState::total;
  model["error"] = s.model_state.error ? OrderedJson(*s.model_state.error) : OrderedJson(nullptr);
  OrderedJson out = OrderedJson::object();
  out["index"] = std::move(index);
  out["model"] = std::move(model);
  return out;
}

}  // namespace

void register_knowledge_commands(CommandTable& t) {
  t.add("knowledge_state", [](const CommandContext& c) -> Outcome {
    // The state is not used below, but asking for it makes the command fail while there is no app
    // state.
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto model, knowledge_model(c));
    (void)state;
    return answer(read_knowledge_state(*model), knowledge_state_json);
  });
  t.add("knowledge_index_rebuild", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.require_main_window(kKnowledgeMainWindowOnly));
    MOR_ASSIGN(auto model, knowledge_model(c));
    // The rebuild has to succeed before the indexer is woken, so that it finds the emptied index;
    // a failure returns here and wakes nothing.
    if (auto rebuilt = rebuild_knowledge_index(state->vault); !rebuilt) {
      return reject(core_error_to_command_error(rebuilt.error()));
    }
    wake_index(*model);
    return OrderedJson(nullptr);
  });
  t.add("knowledge_model_download", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.require_main_window(kKnowledgeMainWindowOnly));
    MOR_ASSIGN(auto model, knowledge_model(c));
    (void)state;
    // Only an installed model is refused. A download that is already running also gets null, and
    // is not started again.
    if (start_model_download(model) == DownloadStart::AlreadyInstalled) {
      return reject({"invalid", "the search model is already installed"});
    }
    return OrderedJson(nullptr);
  });
}

}  // namespace mor::app
