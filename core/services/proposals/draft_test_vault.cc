/*
 * Builds a vault in which a test can turn a model's reply into a stored draft without calling a
 * model. Set-up adds a context and a notebook with three notes; add_thought then collects the
 * thoughts a draft may cite. draft writes the generation and its finished write step straight into
 * the tables and runs the real validate_reply on them, and section finds a resulting row by its
 * title. Thoughts have to be added before the draft that should see them.
 */
#include "core/services/proposals/draft_test_vault.h"

#include "core/records/note_hash.h"
#include "core/services/conversion/generation.h"
#include "core/services/proposals/validate_reply.h"
#include "core/services/thoughts/insert_entry.h"

namespace mor::testing {

// The first two notes carry a hash of their own text and so count as generated; the third has none
// and counts as the user's. Tests can thus aim a replace at either kind.
void DraftTestVault::SetUp() {
  ConversionTestVault::SetUp();
  context_ = context("Garden shed");
  must_exec(db(), "INSERT INTO explorations(id, title, created_at, updated_at) VALUES ('nb', 'Shed plans', 1, 1)");
  shed_note("n1-id", "Timber", "Larch lasts outdoors.", true, 0);
  shed_note("n2-id", "Base", "Gravel, 20 cm deep.", true, 1);
  shed_note("n3-id", "My list", "Screws and hinges.", false, 2);
}

std::string DraftTestVault::add_thought(EntryKind kind, const std::string& body) {
  auto entry = write_tx(vault_, [&](WriteTx& tx) { return insert_entry(tx, context_, std::nullopt, kind, body, ""); });
  EXPECT_TRUE(entry) << entry.error().display();
  if (!entry) return "";
  // Tags follow the order of the calls: the first thought is t1, the next t2. A failed insert
  // returns before this line, so it uses up no tag.
  thoughts_.push_back(ScopeItem{"t" + std::to_string(thoughts_.size() + 1), "entry", entry->id, entry->rev,
                                {context_}, std::string(entry_kind_word(kind)), false, false});
  return entry->id;
}

// The hash is taken from the very title and body being stored, which is what makes the note read
// as unedited. An empty parent_id is stored as NULL, placing the note at the top level.
void DraftTestVault::shed_note(const std::string& id, const std::string& title, const std::string& body,
                               bool generated, int position, const std::string& parent_id) {
  must_exec(db(), "INSERT INTO exploration_notes(id, exploration_id, parent_id, title, body, position, created_at, "
                  "updated_at, generated_hash) VALUES (" + sql_quote(id) + ", 'nb', " +
                      (parent_id.empty() ? "NULL" : sql_quote(parent_id)) + ", " + sql_quote(title) + ", " +
                      sql_quote(body) + ", " + std::to_string(position) + ", 1, 1, " +
                      (generated ? sql_quote(note_text_hash(title, body)) : "NULL") + ")");
}

// Stores the reply as the output of a completed write step and validates it, giving the new
// draft's id. With update set, the scope also holds the notebook and its three notes as n1 to n3.
// A reply that yields no draft fails the test but the id is still returned.
std::string DraftTestVault::draft(const std::string& reply, bool update) {
  const std::string id = "draft-" + std::to_string(++drafts_);
  Scope scope;
  scope.context_id = context_;
  scope.contexts = {{context_, Standing::Converted}};
  scope.sources = {context_};
  scope.items.push_back(ScopeItem{"c1", "context", context_, 1, {context_}, "", false, false});
  scope.context_unit.lines = {ItemLine{0, 0, false, false}};
  Unit thoughts;
  for (const ScopeItem& item : thoughts_) {
    // A line refers to its item by index, so the size is taken before the item is pushed. The
    // context is item 0; with two thoughts these get 1 and 2, and the notebook's notes 3, 4 and 5.
    thoughts.lines.emplace_back(ItemLine{scope.items.size(), 0, false, false});
    scope.items.push_back(item);
  }
  scope.units = {thoughts};
  if (update) {
    scope.target = "nb";
    Unit notebook;
    notebook.target = true;
    notebook.lines.emplace_back(NotebookLine{"nb", true, true});
    const std::pair<const char*, const char*> notes[] = {{"n1", "n1-id"}, {"n2", "n2-id"}, {"n3", "n3-id"}};
    for (const auto& [tag, note_id] : notes) {
      notebook.lines.emplace_back(ItemLine{scope.items.size(), 0, false, false});
      // Read at the time of drafting, so a note changed earlier in the test enters the scope with
      // its current rev.
      const int64_t rev = count("SELECT rev FROM exploration_notes WHERE id = " + sql_quote(note_id));
      scope.items.push_back(ScopeItem{tag, "exploration_note", note_id, rev, {context_}, "", false, true});
    }
    scope.units.push_back(std::move(notebook));
  }
  auto scope_text = scope_to_json(scope);
  EXPECT_TRUE(scope_text);
  must_exec(db(), "INSERT INTO exploration_generations(id, context_id, exploration_id, method, prompt_version, scope, "
                  "status, connection_id, provider, endpoint, reach, requested_model, created_at, updated_at) VALUES "
                  "(" + sql_quote(id) + ", " + sql_quote(context_) + ", " + (update ? "'nb'" : "NULL") +
                      ", 'ai:flat@1', 'convert@3', " + sql_quote(*scope_text) +
                      ", 'running', 'conn-1', 'anthropic', 'https://models.example', 'remote', 'model-a', 10, 10)");
  // These are indexes into scope.units: the thoughts are unit 0, and the notebook, present only
  // for an update, is unit 1.
  const std::string units = update ? "[0,1]" : "[0]";
  must_exec(db(), "INSERT INTO synthesis_chunks(id, generation_id, stage, level, ordinal, attempt, input_hash, "
                  "members, output, status, model, created_at, updated_at) VALUES (" +
                      sql_quote("w-" + id) + ", " + sql_quote(id) + ", 'write', 0, 0, 1, 'h', " +
                      sql_quote(R"({"units":)" + units + R"(,"chunks":[]})") + ", " + sql_quote(reply) +
                      ", 'complete', 'model-a', 20, 20)");
  // The generation is read back from its row inside the same write, so validation works from what
  // was stored above and not from the local scope.
  auto drafted = write_tx(vault_, [&](WriteTx& tx) -> Result<ReplyValidation> {
    MOR_ASSIGN(Generation generation, get_generation(tx.conn, id));
    return validate_reply(tx, generation, "w-" + id);
  });
  EXPECT_TRUE(drafted && *drafted == ReplyValidation::Drafted) << (drafted ? "no notebook text" : drafted.error().display());
  return id;
}

// Looks within one generation because a test may make several drafts with the same titles; the
// title must match exactly.
std::string DraftTestVault::section(const std::string& generation_id, const std::string& title) {
  return text("SELECT id FROM exploration_note_proposals WHERE generation_id = " + sql_quote(generation_id) +
              " AND title = " + sql_quote(title));
}

}  // namespace mor::testing
