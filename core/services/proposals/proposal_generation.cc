/*
 * Records a proposal as a generation in review, so that it is stored in the same tables as a
 * conversion. The scope text is built first, then the generation row is written, then one row for
 * each context in the order given. The first context has a special part throughout: it is the
 * scope's context, the generation's context_id and the row with the origin role.
 */
#include "core/services/proposals/proposal_generation.h"

#include "core/services/conversion/scope.h"

namespace mor {

namespace {

// The scope of a conversion's shape, empty but for the contexts drawn on and the notebook.
Result<std::string> proposal_scope_json(const std::vector<std::string>& contexts,
                                        const std::optional<std::string>& notebook_id) {
  // Reads the first context without a check, so the list must not be empty. The full list goes in
  // twice, as contexts with the Saved standing and as sources.
  Scope scope;
  scope.context_id = contexts.front();
  for (const std::string& context : contexts) scope.contexts.push_back({context, Standing::Saved});
  scope.target = notebook_id;
  scope.sources = contexts;
  return scope_to_json(scope);
}

}  // namespace

Status insert_proposal_generation(WriteTx& tx, std::string_view id, const std::vector<std::string>& contexts,
                         std::string_view client_id, std::string_view client_name,
                         const std::optional<std::string>& notebook_id, const std::optional<std::string>& request_id,
                         std::string_view content_hash) {
  MOR_ASSIGN(std::string scope, proposal_scope_json(contexts, notebook_id));
  MOR_ASSIGN(auto stmt, tx.conn.cached(
                            "INSERT INTO exploration_generations(id, exploration_id, context_id, method, prompt_version, "
                            "scope, status, connection_id, provider, endpoint, reach, requested_model, budget_tokens, "
                            "output_tokens_max, created_at, updated_at, origin_kind, origin_identity, request_id, "
                            "content_hash) VALUES (?1, ?2, ?3, 'mcp@1', '', ?4, 'review', ?5, 'mcp', '', NULL, ?6, 0, 0, "
                            "?7, ?7, ?8, ?9, ?10, ?11)"));
  // Without a notebook, exploration_id is stored as null. The time bound as ?7 fills both
  // created_at and updated_at.
  stmt.bind(1, id).bind(2, notebook_id).bind(3, contexts.front()).bind(4, scope);
  stmt.bind(5, client_id).bind(6, client_name).bind(7, tx.now);
  stmt.bind(8, actor_kind_word(tx.actor.kind)).bind(9, tx.actor.identity);
  stmt.bind(10, request_id).bind(11, content_hash);
  MOR_TRY(stmt.run());

  MOR_ASSIGN(auto drawn_on, tx.conn.cached("INSERT INTO exploration_generation_contexts(generation_id, context_id, role, "
                                           "position, created_at) VALUES (?1, ?2, ?3, ?4, ?5)"));
  for (size_t i = 0; i < contexts.size(); ++i) {
    // The position keeps the caller's order: for contexts X and Y, X is stored as origin at 0 and
    // Y as contributing at 1.
    drawn_on.bind(1, id).bind(2, contexts[i]).bind(3, i == 0 ? "origin" : "contributing");
    drawn_on.bind(4, static_cast<int64_t>(i)).bind(5, tx.now);
    MOR_TRY(drawn_on.run());
    // The statement is used again for the next context, and SQLite refuses new bindings on one
    // that has run and not been reset.
    drawn_on.reset();
  }
  return {};
}

}  // namespace mor
