// The proposal commands of the main window (the lists, the bell's notices and
// counts, opening, setting aside, arranging and deleting a proposal) and the
// two reads of where a notebook and its notes came from, which any window may make.
#include "app/commands/command_table.h"
#include "app/commands/generation_reply.h"
#include "app/state/app_state.h"
#include "core/services/notebooks/note_provenance.h"
#include "core/services/proposals/proposal_arrange.h"
#include "core/services/proposals/proposal_json.h"
#include "core/services/proposals/proposal_list.h"
#include "core/services/proposals/proposal_shelf.h"
#include "core/services/proposals/source_context_counts.h"

namespace mor::app {

namespace {

// The window is checked before any argument is read, so a call from another window is refused for
// its window even when its arguments are wrong too.
void register_proposal_lists(CommandTable& t) {
  t.add("proposal_list", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.require_main_window(kProposalsMainWindowOnly));
    MOR_ASSIGN(auto context_id, c.required<std::string>("context_id"));
    // Leaving it out means false: archived proposals have to be asked for.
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
    // delete_proposal works on an open transaction, not on the vault as delete_notebook does, so
    // the handler opens one itself. The lambda may capture `id` by reference because write_tx
    // hands back its result within this statement.
    return answer_null(write_tx(state->vault, [&](WriteTx& tx) { return delete_proposal(tx, id); }));
  });
}

// A write on one proposal, answered with the proposal as it then is.
template <class Write>
Result<GenerationView> write_and_view(const Vault& vault, Write&& write) {
  // The view is loaded on the transaction's own connection, so it already shows the write just
  // made, with nothing written in between. If the write fails, MOR_ASSIGN returns its error and no
  // view is loaded. The lambda spells out its return type because an error and a view leave it as
  // different types.
  return write_tx(vault, [&](WriteTx& tx) -> Result<GenerationView> {
    MOR_ASSIGN(Generation generation, write(tx));
    return load_generation(tx.conn, generation);
  });
}

// Seeing and archiving go through write_and_view; moving does not. All three end in
// generation_reply, so the page gets the same kind of answer from each.
void register_proposal_writes(CommandTable& t) {
  t.add("proposal_mark_seen", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.require_main_window(kProposalsMainWindowOnly));
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    return generation_reply(write_and_view(state->vault, [&](WriteTx& tx) { return mark_proposal_seen(tx, id); }));
  });
  t.add("proposal_archive", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.require_main_window(kProposalsMainWindowOnly));
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    // One command both sets a proposal aside and brings it back: true archives, false undoes it.
    MOR_ASSIGN(auto archived, c.required<bool>("archived"));
    return generation_reply(
        write_and_view(state->vault, [&](WriteTx& tx) { return set_proposal_archived(tx, id, archived); }));
  });
  t.add("proposal_move", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.require_main_window(kProposalsMainWindowOnly));
    MOR_ASSIGN(auto section_id, c.required<std::string>("section_id"));
    MOR_ASSIGN(auto parent, c.optional<std::string>("parent"));
    MOR_ASSIGN(auto index, c.required<int64_t>("index"));
    // arrange_proposal takes the vault and needs no transaction from here. The caller names a
    // section, not the proposal, yet the answer is still in the form generation_reply takes.
    return generation_reply(arrange_proposal(state->vault, section_id, parent, index));
  });
}

// These ask for app_state where the groups above ask for require_main_window; swapping that call
// would shut the other windows out.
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
  register_proposal_writes(table);
  register_notebook_provenance(table);
}

}  // namespace mor::app
