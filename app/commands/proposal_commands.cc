// The proposal commands of the main window (the lists, the bell's notices and
// counts, deleting a proposal still waiting) and the two reads of where a
// notebook and its notes came from, which any window may make.
#include "app/commands/command_table.h"
#include "app/state/app_state.h"
#include "core/services/notebooks/note_provenance.h"
#include "core/services/proposals/proposal_json.h"
#include "core/services/proposals/proposal_list.h"
#include "core/services/proposals/proposal_shelf.h"
#include "core/services/proposals/source_context_counts.h"

namespace mor::app {

namespace {

void register_proposal_lists(CommandTable& t) {
  t.add("proposal_list", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.require_main_window(kProposalsMainWindowOnly));
    MOR_ASSIGN(auto context_id, c.required<std::string>("context_id"));
    MOR_ASSIGN(auto include_archived, c.optional<bool>("include_archived"));
    return answer(context_proposals(state->vault, context_id, include_archived.value_or(false)), proposal_list_json);
  });
  t.add("proposal_notices", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.require_main_window(kProposalsMainWindowOnly));
    return answer(proposal_notices(state->vault), proposal_list_json);
  });
  t.add("proposal_unread_counts", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.require_main_window(kProposalsMainWindowOnly));
    return answer(proposal_unread_counts(state->vault), unread_counts_json);
  });
  t.add("proposal_delete", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.require_main_window(kProposalsMainWindowOnly));
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    return answer_null(write_tx(state->vault, [&](WriteTx& tx) { return delete_proposal(tx, id); }));
  });
}

void register_notebook_provenance(CommandTable& t) {
  t.add("exploration_source_contexts", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto notebook_id, c.required<std::string>("notebook_id"));
    return answer(notebook_source_contexts(state->vault, notebook_id), source_contexts_json);
  });
  t.add("exploration_note_sources", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto note_id, c.required<std::string>("note_id"));
    return answer(note_provenance(state->vault, note_id), note_provenance_json);
  });
}

}  // namespace

void register_proposal_commands(CommandTable& table) {
  register_proposal_lists(table);
  register_notebook_provenance(table);
}

}  // namespace mor::app
