/*
 * Turns a planned conversion into stored rows within a single write transaction. The plan is made
 * and checked first; then the scope is serialized, the generation row inserted, the answers
 * recorded as approvals and the change logged. The view returned is built from the values just
 * written, so the insert and the in-memory Generation have to stay in step.
 */
#include "core/services/conversion/start_conversion.h"

#include "core/base/ids.h"
#include "core/services/conversion/approvals.h"
#include "core/base/json.h"
#include "core/base/text.h"
#include "core/services/conversion/preview.h"
#include "core/vault/write_tx.h"

namespace mor {

namespace {

// Units and maps are taken from the plan, not from the selection it holds, while the items and
// counts come from the selection. The options supply the context, the target and the unticked
// notebooks.
Scope scope_of(const ConversionPlan& plan, const ConnectionLimits& limits) {
  const MaterialSelection& m = plan.material;
  Scope s;
  s.context_id = limits.options.context_id;
  s.budget_chars = plan.budget_chars;
  s.output_tokens = limits.output_tokens;
  s.item_cap = plan.item_cap;
  s.hierarchical = plan.hierarchical;
  s.items = m.items;
  s.context_unit = m.context_unit;
  s.units = plan.units;
  s.maps = plan.maps;
  for (const SelectedContext& c : m.contexts) s.contexts.push_back({c.context_id, c.standing});
  s.excluded_notebooks = limits.options.excluded_notebooks;
  s.notebooks = m.notebooks;
  s.left_out = m.left_out;
  s.thoughts = m.thoughts;
  s.answers = m.answers;
  s.notes = m.notes;
  s.references = m.references;
  s.target = limits.options.notebook_id;
  s.sources = m.sources;
  return s;
}

// What the user was shown when answering: keys in ascending order.
std::string approval_reason(const ContextQuestion& question) {
  // The braces list the keys in ascending order already: chars, items, notebooks.
  return dump_compact(Json{{"chars", question.chars},
                           {"items", question.items},
                           {"notebooks", question_notebooks_json(question.notebooks)}});
}

Status insert_generation(WriteTx& tx, const std::string& id, const ConnectionLimits& limits, const ConversionPlan& plan,
                         const std::string& scope_text) {
  const Destination& d = limits.destination;
  // Parameter 13 is used twice, so created_at and updated_at start out equal. The status is a
  // literal because a new row is running from the start.
  MOR_ASSIGN(auto stmt,
             tx.conn.cached("INSERT INTO exploration_generations(id, context_id, method, prompt_version, scope, status, "
                            "connection_id, provider, endpoint, reach, requested_model, budget_tokens, "
                            "output_tokens_max, created_at, updated_at, origin_kind, origin_identity, exploration_id) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, 'running', ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?13, ?14, ?15, ?16)"));
  stmt.bind(1, id).bind(2, limits.options.context_id);
  stmt.bind(3, plan.hierarchical ? kHierarchicalMethod : kFlatMethod).bind(4, kPromptVersion).bind(5, scope_text);
  stmt.bind(6, d.connection_id).bind(7, d.provider).bind(8, d.endpoint).bind(9, reach_word(destination_reach(d)));
  stmt.bind(10, trim_white_space(limits.model));
  stmt.bind(11, int64_t{limits.budget_tokens}).bind(12, int64_t{limits.output_tokens}).bind(13, tx.now);
  stmt.bind(14, actor_kind_word(tx.actor.kind)).bind(15, tx.actor.identity).bind(16, limits.options.notebook_id);
  return stmt.run();
}

// Mirrors insert_generation: a column added there needs its field here, or the returned view
// differs from the stored row. The model is trimmed in both places. The insert does not set
// findings or rev, so the values here must match what a new row holds.
Generation written_generation(const std::string& id, const ConnectionLimits& limits, Scope scope, int64_t now) {
  const Destination& d = limits.destination;
  Generation g;
  g.id = id;
  g.context_id = limits.options.context_id;
  g.exploration_id = limits.options.notebook_id;
  g.status = ConversionStatus::Running;
  g.scope = std::move(scope);
  g.connection_id = d.connection_id;
  g.provider = d.provider;
  g.endpoint = d.endpoint;
  g.reach = destination_reach(d);
  g.requested_model = std::string(trim_white_space(limits.model));
  g.findings = "[]";
  g.created_at = now;
  g.updated_at = now;
  g.rev = 1;
  return g;
}

}  // namespace

Result<GenerationView> start_conversion(const Vault& vault, const ConnectionLimits& limits) {
  MOR_TRY(require_user(vault.actor, "start a conversion"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<GenerationView> {
    MOR_ASSIGN(ConversionPlan plan, plan_conversion(tx.conn, limits, limits.destination));
    const ConversionPreview preview = build_conversion_preview(plan, limits, limits.destination);
    // Checked before readiness, so a context with open questions is told about those first.
    if (preview.unanswered > 0)
      return fail(CoreError::invalid("answer every question about other contexts first"));
    if (!preview.ready) return fail(CoreError::invalid("this context has nothing to convert yet"));
    Scope scope = scope_of(plan, limits);
    // Serialized before the scope is moved into the returned Generation at the end; after that
    // move its contents can no longer be relied on.
    MOR_ASSIGN(std::string scope_text, scope_to_json(scope));
    const std::string id = new_uuid_v7();
    MOR_TRY(insert_generation(tx, id, limits, plan, scope_text));
    // Runs after the insert because each approval carries the new generation's id. A declined
    // answer is recorded just like an allowed one; only a question without an answer is passed
    // over.
    for (const ContextQuestion& q : preview.questions)
      if (q.answer) MOR_TRY(insert_approval(tx, id, limits.destination, q.context_id, *q.answer, approval_reason(q)));
    // The 1 is the same revision that written_generation puts in the view.
    MOR_TRY(record_change(tx, "generation", id, "put", 1));
    // The row as just written: reading its scope back would only parse what is in hand, under the lock.
    return load_generation(tx.conn, written_generation(id, limits, std::move(scope), tx.now));
  });
}

}  // namespace mor
