/*
 * Builds the fixture that proposal tests run on: two contexts open to AI, one closed to it, a
 * client allowed to propose, and one conversion row. Contexts, thoughts and clients go through the
 * services, while the conversion, notebooks and notes are inserted as plain SQL rows, so a test
 * can choose the ids of its notebooks and notes. Generated notes refer to the conversion row that
 * SetUp inserts.
 */
#include "core/services/proposals/proposal_test_vault.h"

#include "core/services/thoughts/insert_entry.h"
#include "core/records/note_hash.h"
#include "core/services/vault_operations.h"

namespace mor::testing {

namespace {

// A quote inside the text is doubled to keep it within the SQL literal: it's becomes 'it''s'.
std::string sql_text(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

}  // namespace

void ProposalTestVault::SetUp() {
  // This goes first because the steps below use the inherited vault.
  VaultTest::SetUp();
  shared_ = context("Build a desktop app", true);
  other_ = context("Reading club", true);
  hidden_ = context("Private", false);
  client_ = client("Example assistant", true);
  // The row takes its context_id from shared_, so that context has to exist by now.
  must_exec(db(), "INSERT INTO exploration_generations(id, context_id, method, scope, status, provider, created_at, "
                  "updated_at) VALUES ('" + std::string(kConversion) + "', " + sql_text(shared_) +
                      ", 'map_reduce@3', '{}', 'applied', 'anthropic', 1, 1)");
}

std::string ProposalTestVault::context(const std::string& title, bool ai_on) {
  auto made = create_context(vault_, NewContext{title});
  EXPECT_TRUE(made) << made.error().display();
  // EXPECT_TRUE records the failure but does not stop the function, so it must leave here before
  // made is dereferenced.
  if (!made) return "";
  if (ai_on) {
    auto on = set_context_ai_enabled(vault_, made->id, true);
    EXPECT_TRUE(on) << on.error().display();
  }
  return made->id;
}

std::string ProposalTestVault::thought(const std::string& context_id, const std::string& body,
                                       const std::string& rationale) {
  // insert_entry needs an open WriteTx, hence the callback; its entry or error comes back as the
  // result of write_tx.
  auto entry = write_tx(vault_, [&](WriteTx& tx) {
    return insert_entry(tx, context_id, std::nullopt, EntryKind::Thought, body, rationale);
  });
  EXPECT_TRUE(entry) << entry.error().display();
  return entry ? entry->id : "";
}

std::string ProposalTestVault::client(const std::string& name, bool may_propose) {
  auto registered = register_ai_client(vault_, name);
  EXPECT_TRUE(registered) << registered.error().display();
  if (!registered) return "";
  // Permission is a second step after registering; with false the client stays as registration
  // left it.
  if (may_propose) {
    auto allowed = set_client_may_propose(vault_, registered->id, true);
    EXPECT_TRUE(allowed) << allowed.error().display();
  }
  return registered->id;
}

void ProposalTestVault::notebook(const std::string& id, const std::string& title, bool in_knowledge) {
  must_exec(db(), "INSERT INTO explorations(id, title, destination, created_at, updated_at) VALUES (" + sql_text(id) +
                      ", " + sql_text(title) + ", " + (in_knowledge ? "'knowledge'" : "NULL") + ", 1, 1)");
}

void ProposalTestVault::generated_note(const std::string& id, const std::string& notebook_id, const std::string& title,
                                       const std::string& body, std::initializer_list<std::string> contexts,
                                       const std::string& parent_id, int position) {
  // The hash is taken from the same title and body that are stored, so the note counts as
  // unchanged until a test edits its text.
  must_exec(db(), "INSERT INTO exploration_notes(id, exploration_id, parent_id, title, body, position, created_at, "
                  "updated_at, generated_hash) VALUES (" +
                      sql_text(id) + ", " + sql_text(notebook_id) + ", " +
                      (parent_id.empty() ? std::string("NULL") : sql_text(parent_id)) + ", " + sql_text(title) + ", " +
                      sql_text(body) + ", " + std::to_string(position) + ", 1, 1, " +
                      sql_text(note_text_hash(title, body)) + ")");
  // Numbering starts at 1 for each note: "a" with two contexts gets the rows "a-source-1" and
  // "a-source-2".
  int n = 0;
  for (const std::string& context_id : contexts) {
    must_exec(db(), "INSERT INTO exploration_note_sources(id, note_id, generation_id, source_type, source_id, "
                    "source_rev, context_id, created_at) VALUES (" +
                        sql_text(id + "-source-" + std::to_string(++n)) + ", " + sql_text(id) + ", '" + kConversion +
                        "', 'context', " + sql_text(context_id) + ", 1, " + sql_text(context_id) + ", 1)");
  }
}

void ProposalTestVault::user_note(const std::string& id, const std::string& notebook_id, const std::string& title,
                                  const std::string& body) {
  // No generated_hash is given and no source rows follow, which sets this note apart from a
  // generated one.
  must_exec(db(), "INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at) "
                  "VALUES (" + sql_text(id) + ", " + sql_text(notebook_id) + ", " + sql_text(title) + ", " + sql_text(body) +
                      ", 9, 1, 1)");
}

std::string ProposalTestVault::propose(const Json& args) {
  auto reply = call("propose_notes", args);
  EXPECT_TRUE(reply) << reply.error().display();
  // The key is checked first, because reading an absent value as a string would throw.
  if (!reply || !reply->contains("proposal_id")) return "";
  return (*reply)["proposal_id"].get<std::string>();
}

void expect_refusal(const Result<Json>& result, std::string_view code, std::string_view text) {
  // ASSERT_FALSE leaves the function when there is a value, so error() is read only from a failed
  // result.
  ASSERT_FALSE(result) << result->dump();
  EXPECT_EQ(result.error().code(), code);
  EXPECT_EQ(result.error().text(), text);
}

}  // namespace mor::testing
