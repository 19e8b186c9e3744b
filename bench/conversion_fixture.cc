/*
 * Builds, in a vault of its own in a temporary directory, the material that the conversion
 * benchmarks share and one stored conversion of it. The rows are written first, in one
 * transaction; the selection then runs over the committed rows, its result becomes a scope, and
 * the scope's text is stored in a generation row that is read back. The order matters, as each
 * step takes what the one before it left. The fixture is made on the first call and kept until the
 * process ends, so callers share one vault and later ones see what earlier ones wrote.
 */
#include "bench/conversion_fixture.h"

#include <cstdlib>

#include "bench/bench_vault.h"
#include "core/vault/read_tx.h"

namespace mor::bench {
namespace {

// Writes one context with its policy, a grant for conn-1, its entries and the answers to its
// questions. Row ids start with or contain the context id, so several contexts fit in one vault.
// The id is spliced into the SQL text and must hold no quote.
void context_rows(sql::Connection& db, const std::string& id, int64_t thoughts) {
  must(db, "INSERT INTO contexts(id, title, description, last_active_at, created_at, updated_at) VALUES ('" + id +
               "', 'Context " + id + "', 'What this context is about.', 1, 1, 1)");
  must(db, "INSERT INTO context_ai_policy(context_id, enabled, created_at, updated_at) VALUES ('" + id + "', 1, 1, 1)");
  // The connection, provider, endpoint and reach repeat the values in conversion_destination();
  // change them together, or the grant no longer describes that destination.
  must(db, "INSERT INTO context_ai_grants(id, context_id, connection_id, provider, endpoint, endpoint_reach, reach, "
           "network_confirmed, created_at, updated_at) VALUES ('grant-" + id + "', '" + id +
               "', 'conn-1', 'anthropic', 'https://models.example', 'remote', 'remote', 1, 1, 1)");
  // Every tenth thought is a question answered by the next one; the others
  // nest under the thought five before them when it is not a question.
  must(db, numbers(thoughts) +
               "INSERT INTO entries(id, context_id, kind, body, rationale, state, parent_id, created_at, updated_at) "
               "SELECT '" + id + "-' || i, '" + id + "', CASE WHEN i % 10 = 0 THEN 'question' ELSE 'thought' END, "
               "'A thought of some length about part ' || i || ' of the plan, with a detail or two to weigh.', "
               "CASE WHEN i % 5 = 1 THEN 'Because the earlier step ' || (i - 1) || ' asked for it.' ELSE '' END, "
               "CASE WHEN i % 10 = 0 THEN 'resolved' ELSE 'open' END, "
               "CASE WHEN i % 10 NOT IN (0, 1) AND i >= 5 AND (i - 5) % 10 <> 0 THEN '" + id +
               "-' || (i - 5) END, 1700000000000 + i * 60000, 1 FROM n");
  // One link per ten thoughts, going from the answer to its question: i = 3 in "origin" links
  // origin-31 to origin-30. The division drops a remainder, so pass thoughts in multiples of ten;
  // 5,000 gives 500 links.
  must(db, numbers(thoughts / 10) +
               "INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) "
               "SELECT 'answer-" + id + "-' || i, 'entry', '" + id + "-' || (i * 10 + 1), 'entry', '" + id +
               "-' || (i * 10), 'answers', i, 1 FROM n");
}

}  // namespace

Destination conversion_destination() {
  return {"conn-1", "anthropic", "https://models.example/v1", "https://models.example", false, Reach::Remote};
}

// The static pointer is set by the first call and never deleted, so the returned reference stays
// valid for the whole run.
ConversionFixture& conversion_fixture() {
  static ConversionFixture* made = [] {
    auto* f = new ConversionFixture;
    auto opened = open_vault(f->dir / "vault", "bench");
    if (!opened) std::abort();
    f->vault = std::move(*opened);
    sql::Connection& db = f->vault.shared->writer;
    must(db, "BEGIN");
    context_rows(db, "origin", 5000);
    context_rows(db, "further-a", 1000);
    context_rows(db, "further-b", 1000);
    must(db, numbers(200) +
                 "INSERT INTO refs(id, context_id, kind, title, locator, note, created_at, updated_at) SELECT "
                 "'ref-' || i, 'origin', CASE WHEN i % 2 = 0 THEN 'url' ELSE 'text' END, 'Reference ' || i, "
                 "CASE WHEN i % 2 = 0 THEN 'https://example.org/page/' || i ELSE 'Measured ' || i || ' m' END, "
                 "'A note', i, 1 FROM n");
    // The three notebooks hang on the thoughts origin-2, origin-9 and origin-16, none of which is
    // a question, and their creation times 1, 2 and 3 give them a fixed order.
    for (int nb = 0; nb < 3; ++nb) {
      std::string id = "nb-" + std::to_string(nb);
      must(db, "INSERT INTO explorations(id, title, created_at, updated_at) VALUES ('" + id + "', 'Notebook " + id +
                   "', " + std::to_string(nb + 1) + ", 1)");
      must(db, "INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) VALUES "
               "('link-" + id + "', '" + id + "', 'origin-" + std::to_string(nb * 7 + 2) + "', 1, 1)");
      must(db, numbers(100) +
                   "INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at) "
                   "SELECT '" + id + "-note-' || i, '" + id + "', 'Note ' || i, "
                   "'The body of a note, a paragraph long, that says what was found and why it matters.', i, 1, 1 "
                   "FROM n");
    }
    must(db, "COMMIT");
    f->options.context_id = "origin";
    f->options.extra_contexts = {"further-a", "further-b"};
    auto s = select_material(f->vault, "origin", conversion_destination(), f->options);
    if (!s) std::abort();
    Scope scope;
    scope.context_id = "origin";
    scope.items = s->items;
    scope.context_unit = s->context_unit;
    scope.units = s->units;
    // Of a selected context, the scope keeps the id and the standing.
    for (const SelectedContext& c : s->contexts) scope.contexts.push_back({c.context_id, c.standing});
    scope.notebooks = s->notebooks;
    scope.left_out = s->left_out;
    scope.sources = s->sources;
    // The text kept here is the same one bound into the row below, so benchmarks of the bare JSON
    // work and of the stored row handle equal input.
    f->scope_text = *scope_to_json(scope);
    auto insert = db.prepare("INSERT INTO exploration_generations(id, context_id, method, scope, status, "
                             "connection_id, provider, endpoint, reach, created_at, updated_at) VALUES ('gen', "
                             "'origin', 'ai:flat@1', ?1, 'running', 'conn-1', 'anthropic', 'https://models.example', "
                             "'remote', 1, 1)");
    if (!insert) std::abort();
    insert->bind(1, f->scope_text);
    if (!insert->run()) std::abort();
    // Read back from the row instead of filled from the scope above, so generation holds what a
    // reader of the vault gets.
    auto g = with_reader(*f->vault.shared, [](sql::Connection& c) { return get_generation(c, "gen"); });
    if (!g) std::abort();
    f->generation = std::move(*g);
    return f;
  }();
  return *made;
}

}  // namespace mor::bench
