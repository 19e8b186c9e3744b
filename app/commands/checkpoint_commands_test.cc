/*
 * Runs the checkpoint commands, and the finish, reopen and delete commands of contexts, through
 * the real command table against a vault in a temporary directory. A test checks what the page
 * would receive, as text or parsed JSON, and often counts rows behind it with SQL. Each test gets
 * its own fixture, so the three contexts planted by SetUp are its starting state.
 */
#include <gtest/gtest.h>

#include "app/commands/command_table_test.h"
#include "core/testing/fixture_db.h"

namespace mor::app {
namespace {

using testing::must_exec;
using testing::query_int;

class CheckpointCommands : public CommandTableTest {
 protected:
  void SetUp() override {
    CommandTableTest::SetUp();
    // Planted with plain SQL rather than through commands, because two tests expect change_log to
    // hold no rows at all. The outcome 'a dry dock' is there for the finish test, which checks
    // when it is kept and when it is cleared.
    must_exec(db(), "INSERT INTO contexts(id, title, outcome, last_active_at, created_at, updated_at) VALUES "
                    "('c', 'Harbour plan', 'a dry dock', 1, 1, 1), ('p', 'Parent', '', 1, 1, 1), "
                    "('kid', 'Kid', '', 1, 1, 1)");
    // Gives 'p' a sub-context, which is the reason context_delete refuses it later.
    must_exec(db(), "UPDATE contexts SET parent_id = 'p' WHERE id = 'kid'");
  }
  // Borrows the vault's own writer connection, so a test can also plant rows by hand, such as a
  // checkpoint whose snapshot is not JSON.
  sql::Connection& db() { return vault_.shared->writer; }
  int64_t count(std::string_view sql) { return query_int(db(), sql); }
  // The rejection's text: a bare text, or the CommandError object.
  std::string refused(const std::string& name, const char* args) {
    // EXPECT, not ASSERT: a call that wrongly succeeds marks the test failed but still hands back
    // its answer for the caller's comparison.
    auto reply = call(name, args);
    EXPECT_FALSE(reply.ok) << name << " " << args;
    return dump(reply);
  }
};

TEST_F(CheckpointCommands, CreateAnswersTheCheckpointAndAutoWritesNothing) {
  // The context does not exist and the answer is still null, so an auto checkpoint must not fail
  // on an unknown context.
  EXPECT_EQ(ok("checkpoint_create", R"({"context_id": "nowhere", "kind": "auto", "note": ""})"), "null");
  // A one-key object with a null value is the other form of an enumeration word and must act like
  // the plain string.
  EXPECT_EQ(ok("checkpoint_create", R"({"context_id": "c", "kind": {"auto": null}, "note": "x"})"), "null");
  EXPECT_EQ(count("SELECT count(*) FROM checkpoints"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0);

  Json made = Json::parse(ok("checkpoint_create", R"({"context_id": "c", "kind": "manual", "note": " noon "})"));
  // The key order is checked on the answer's text.
  const std::string text = ok("checkpoint_get", ("{\"id\": \"" + made["id"].get<std::string>() + "\"}").c_str());
  // Position 0 means id is the first key. The pieces below then fix kind, note and snapshot as
  // neighbours, and the doubled closing brace makes origin the last key of the object around it.
  EXPECT_EQ(text.find(R"({"id":")"), 0u);
  EXPECT_NE(text.find(R"(","kind":"manual","note":" noon ","snapshot":{"v":1,"content_hash":")"), std::string::npos);
  EXPECT_NE(text.find(R"(,"origin":{"kind":"user","identity":""}})"), std::string::npos) << text;
  EXPECT_EQ(made["snapshot"]["context"]["title"], "Harbour plan");

  // The spaces around the note must survive: it is stored untrimmed.
  EXPECT_EQ(Json::parse(ok("checkpoint_list", R"({"context_id": "c"})"))[0]["note"], " noon ");
  // Listing for an unknown context gives an empty list, not a not_found refusal.
  EXPECT_EQ(ok("checkpoint_list", R"({"context_id": "nowhere"})"), "[]");
}

TEST_F(CheckpointCommands, RefusesWrongWordsNamingTheAllowedOnes) {
  // Words match by exact case, so "Manual" is not "manual".
  EXPECT_NE(refused("checkpoint_create", R"({"context_id": "c", "kind": "Manual", "note": ""})")
                .find("expected one of manual, auto, complete"),
            std::string::npos);
  // One wrong word refuses the whole list although next_action is allowed. No checkpoint "k"
  // exists either, so the words are checked before the lookup.
  EXPECT_NE(refused("checkpoint_restore_fields", R"({"id": "k", "fields": ["next_action", "title"]})")
                .find("expected one of scratchpad, current_state, next_action, description"),
            std::string::npos);
  EXPECT_NE(refused("context_finish", R"({"id": "c", "input": {"how": "done"}})")
                .find("invalid type for field `how`, expected one of completed, abandoned"),
            std::string::npos);
  EXPECT_NE(refused("context_finish", R"({"id": "c", "input": {"outcome": "x"}})").find("missing field `how`"),
            std::string::npos);
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0);
}

TEST_F(CheckpointCommands, GetAndRestoreFailAsTheStoredRowsAllow) {
  must_exec(db(), "INSERT INTO checkpoints(id, context_id, kind, note, snapshot, snapshot_version, created_at, "
                  "updated_at) VALUES ('broken', 'c', 'manual', '', 'not json', 1, 5, 5)");
  // A row that exists but cannot be read gives "database", while an absent row gives "not_found".
  EXPECT_NE(refused("checkpoint_get", R"({"id": "broken"})").find(R"("code":"database")"), std::string::npos);
  EXPECT_EQ(refused("checkpoint_get", R"({"id": "nowhere"})"),
            R"({"code":"not_found","message":"not found: checkpoint nowhere"})");
  EXPECT_NE(refused("resume_brief", R"({"context_id": "c"})").find(R"("code":"database")"), std::string::npos);
  // The head still shows the context.
  EXPECT_NE(ok("context_head", R"({"id": "c"})").find(R"("planned":"")"), std::string::npos);
}

TEST_F(CheckpointCommands, RestoreFieldsAnswersTheContext) {
  Json made = Json::parse(ok("checkpoint_create", R"({"context_id": "c", "kind": "manual", "note": ""})"));
  // Changed after the checkpoint was taken, so the empty next_action expected below can only come
  // from the snapshot.
  must_exec(db(), "UPDATE contexts SET next_action = 'later' WHERE id = 'c'");
  const std::string args = R"({"id": ")" + made["id"].get<std::string>() + R"(", "fields": ["next_action"]})";
  Json restored = Json::parse(ok("checkpoint_restore_fields", args.c_str()));
  EXPECT_EQ(restored["next_action"], "");
  EXPECT_EQ(restored["rev"], 2);
}

TEST_F(CheckpointCommands, FinishReopenAndDelete) {
  // Without an outcome key, the context keeps the outcome it had.
  Json only_how = Json::parse(ok("context_finish", R"({"id": "c", "input": {"how": "completed"}})"));
  EXPECT_EQ(only_how["finished"], "completed");
  EXPECT_EQ(only_how["outcome"], "a dry dock");
  // The record may also come as an array read by position: how, outcome, note. Here the outcome is
  // present but empty, so it replaces 'a dry dock' with nothing.
  Json array_form = Json::parse(ok("context_finish", R"({"id": "c", "input": ["abandoned", "", "gave up"]})"));
  EXPECT_EQ(array_form["finished"], "abandoned");
  EXPECT_EQ(array_form["outcome"], "");
  // Each finish leaves a checkpoint of kind complete, also when the context was already finished
  // and when it was abandoned.
  EXPECT_EQ(count("SELECT count(*) FROM checkpoints WHERE kind = 'complete'"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM checkpoints WHERE note = 'gave up'"), 1);

  Json reopened = Json::parse(ok("context_reopen", R"({"id": "c"})"));
  EXPECT_TRUE(reopened["finished"].is_null());
  // Reopening neither adds a checkpoint nor removes the two from finishing.
  EXPECT_EQ(count("SELECT count(*) FROM checkpoints"), 2);

  EXPECT_EQ(refused("context_delete", R"({"id": "p"})"),
            R"({"code":"invalid","message":"invalid input: move or delete its sub-contexts first"})");
  EXPECT_EQ(ok("context_delete", R"({"id": "c"})"), "null");
  EXPECT_EQ(count("SELECT count(*) FROM checkpoints WHERE deleted_at IS NULL"), 0);
  // Deleting twice is refused like an id that was never there.
  EXPECT_EQ(refused("context_delete", R"({"id": "c"})"), R"({"code":"not_found","message":"not found: context c"})");
  EXPECT_EQ(refused("context_head", R"({"id": "c"})"), R"({"code":"not_found","message":"not found: context c"})");
}

}  // namespace
}  // namespace mor::app
