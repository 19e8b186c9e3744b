/*
 * Fills a test vault with the rows the conversion tests start from. Contexts go through the
 * vault's own operation, while conversions, requests, grants, notebooks and notes are inserted
 * with plain SQL, so a test can set up states such as an unknown status word directly. Text values
 * pass through sql_quote, and rows whose id no test needs to know take a number from the shared
 * counter rows_. Parents are made first: a context before its conversion, a conversion before its
 * requests.
 */
#include "core/services/conversion/conversion_test_vault.h"

#include "core/records/note_hash.h"
#include "core/services/contexts/context_operations.h"
#include "core/services/vault_operations.h"

namespace mor::testing {

std::string sql_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // A quote inside the text is doubled, as SQL literals require: it's becomes 'it''s'.
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string ConversionTestVault::context(const std::string& title) {
  auto made = create_context(vault_, NewContext{title});
  // EXPECT records the failure but lets the test run on, so the return below needs a value for
  // that case too.
  EXPECT_TRUE(made) << made.error().display();
  return made ? made->id : "";
}

std::string ConversionTestVault::minimal_scope(const std::string& context_id) {
  Scope scope;
  scope.context_id = context_id;
  // The context appears in all three places: as the scope's own, as the single entry with a
  // standing, and as the only source.
  scope.contexts = {{context_id, Standing::Converted}};
  scope.sources = {context_id};
  return *scope_to_json(scope);
}

void ConversionTestVault::generation(const std::string& id, const std::string& context_id, const std::string& status,
                                     const std::string& provider, int64_t rev, const std::string& scope_text) {
  // Created and updated times are both 10 for each row, so tests about order by time have to
  // change them afterwards. An empty scope_text stands for "use the minimal scope"; other text is
  // stored unchecked, valid or not.
  must_exec(db(), "INSERT INTO exploration_generations(id, context_id, method, prompt_version, scope, status, "
                  "connection_id, provider, endpoint, reach, requested_model, created_at, updated_at, rev) VALUES (" +
                      sql_quote(id) + ", " + sql_quote(context_id) + ", 'ai:flat@1', 'convert@3', " +
                      sql_quote(scope_text.empty() ? minimal_scope(context_id) : scope_text) + ", " +
                      sql_quote(status) + ", 'conn-1', " + sql_quote(provider) +
                      ", 'https://models.example', 'remote', 'model-a', 10, 10, " + std::to_string(rev) + ")");
}

void ConversionTestVault::chunk(const std::string& id, const std::string& generation_id, const std::string& stage,
                                int64_t ordinal, int64_t attempt, const std::string& status,
                                const std::string& input_hash, const std::string& output, int64_t created_at) {
  // Level is 0 and the members are an empty JSON list. The one created_at argument fills
  // updated_at as well, which lets a test see whether a row was touched later. The model is built
  // from the id, so a test can tell which row a reply came from.
  must_exec(db(), "INSERT INTO synthesis_chunks(id, generation_id, stage, level, ordinal, attempt, input_hash, members, "
                  "output, status, model, created_at, updated_at) VALUES (" +
                      sql_quote(id) + ", " + sql_quote(generation_id) + ", " + sql_quote(stage) + ", 0, " +
                      std::to_string(ordinal) + ", " + std::to_string(attempt) + ", " + sql_quote(input_hash) +
                      ", '[]', " + sql_quote(output) + ", " + sql_quote(status) + ", 'model-of-" + id + "', " +
                      std::to_string(created_at) + ", " + std::to_string(created_at) + ")");
}

Destination test_destination() {
  // Connection id, provider and reach agree with what allow() writes by default; a change here
  // needs the same change there.
  return {"conn-1", "anthropic", "https://models.example/v1", "https://models.example", false, Reach::Remote};
}

std::string ConversionTestVault::ai_context(const std::string& title) {
  std::string id = context(title);
  EXPECT_TRUE(set_context_ai_enabled(vault_, id, true));
  // Switching AI on and granting a destination are separate records, and this helper sets both.
  allow(id);
  return id;
}

void ConversionTestVault::allow(const std::string& context_id, const std::string& endpoint_reach,
                                const std::string& reach) {
  // The counter is shared by grants, links and note sources, so ids stay unique though their
  // numbers have gaps: grant-1, link-2, source-3.
  must_exec(db(), "INSERT INTO context_ai_grants(id, context_id, connection_id, provider, endpoint, endpoint_reach, "
                  "reach, network_confirmed, created_at, updated_at) VALUES (" +
                      sql_quote("grant-" + std::to_string(++rows_)) + ", " + sql_quote(context_id) +
                      ", 'conn-1', 'anthropic', 'https://models.example', " + sql_quote(endpoint_reach) + ", " +
                      sql_quote(reach) + ", 1, 1, 1)");
}

void ConversionTestVault::notebook(const std::string& id, const std::string& title, int64_t created_at) {
  // Only the creation time can be chosen; updated_at is 1 for each notebook.
  must_exec(db(), "INSERT INTO explorations(id, title, created_at, updated_at) VALUES (" + sql_quote(id) + ", " +
                      sql_quote(title) + ", " + std::to_string(created_at) + ", 1)");
}

void ConversionTestVault::link_thought(const std::string& notebook_id, const std::string& thought_id) {
  must_exec(db(), "INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) "
                  "VALUES (" + sql_quote("link-" + std::to_string(++rows_)) + ", " + sql_quote(notebook_id) + ", " +
                      sql_quote(thought_id) + ", 1, 1)");
}

void ConversionTestVault::user_note(const std::string& id, const std::string& notebook_id, const std::string& body,
                                    int position) {
  // No generated_hash is written, which is what sets this note apart from one made by
  // generated_note.
  must_exec(db(), "INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at) "
                  "VALUES (" + sql_quote(id) + ", " + sql_quote(notebook_id) + ", " + sql_quote("Title " + id) + ", " +
                      sql_quote(body) + ", " + std::to_string(position) + ", 1, 1)");
}

void ConversionTestVault::generated_note(const std::string& id, const std::string& notebook_id,
                                         const std::string& body, const std::vector<std::string>& contexts,
                                         int position) {
  // The conversion that the source rows name is inserted once and shared by later calls, so it
  // keeps the context of the first call. With no contexts given, one is created for it.
  if (count("SELECT COUNT(*) FROM exploration_generations WHERE id = 'written-before'") == 0)
    generation("written-before", contexts.empty() ? context("Earlier") : contexts.front(), "applied");
  // The hash is taken over exactly the title and body stored here, so the note counts as unedited.
  // A test that then changes either one gets a note whose text no longer matches.
  must_exec(db(), "INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at, "
                  "generated_hash) VALUES (" +
                      sql_quote(id) + ", " + sql_quote(notebook_id) + ", " + sql_quote("Title " + id) + ", " +
                      sql_quote(body) + ", " + std::to_string(position) + ", 1, 1, " +
                      sql_quote(note_text_hash("Title " + id, body)) + ")");
  // Each context becomes one source row at revision 1, with the context as both source and owner.
  // An empty list leaves the note without sources.
  for (const std::string& context_id : contexts)
    must_exec(db(), "INSERT INTO exploration_note_sources(id, note_id, generation_id, source_type, source_id, "
                    "source_rev, context_id, created_at) VALUES (" +
                        sql_quote("source-" + std::to_string(++rows_)) + ", " + sql_quote(id) +
                        ", 'written-before', 'context', " + sql_quote(context_id) + ", 1, " + sql_quote(context_id) +
                        ", 1)");
}

}  // namespace mor::testing
