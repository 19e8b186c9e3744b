/*
 * Runs answer_tool_call on a vault opened in a temporary directory, with one probe function
 * registered under two tool names. The probe keeps what the dispatcher handed it in the fixture's
 * members and writes a row, so a test can check the caller's view, the tables and the number of
 * announced changes after a call. The cases go from a successful call through refusals to a closed
 * vault, then to when and whether a query is embedded. The last test calls embed_query directly,
 * without a vault.
 */
#include "core/services/mcp/answer_tool_call.h"

#include <gtest/gtest.h>

#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/testing/test_embedder.h"
#include "core/vault/embedder_slot.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::query_int;
using testing::query_text;

// Each test gets its own vault, tool registry and counters. The probe and the change sink capture
// `this`, so neither may run once the fixture is gone.
class ToolCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    auto v = open_vault(dir_ / "vault", "dev");
    ASSERT_TRUE(v) << v.error().display();
    vault_ = std::move(*v);
    // Only context 'a' should reach cl1. The others each miss on one point: 'b' is switched off,
    // 'c' is archived, 'd' is excluded for cl1 and 'e' is deleted, the last three with their
    // policy still enabled. Client 'gone' keeps its row but has a revoked_at.
    must_exec(vault_.shared->writer, R"(
      INSERT INTO ai_clients(id, name, created_at) VALUES ('cl1', 'Desk', 1), ('gone', 'Old', 1);
      UPDATE ai_clients SET revoked_at = 5 WHERE id = 'gone';
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES
        ('a', 'Shared', 1, 1, 1), ('b', 'Off', 1, 1, 1), ('c', 'Archived', 1, 1, 1), ('d', 'Excluded', 1, 1, 1),
        ('e', 'Deleted', 1, 1, 1);
      UPDATE contexts SET archived_at = 2 WHERE id = 'c';
      UPDATE contexts SET deleted_at = 2 WHERE id = 'e';
      INSERT INTO context_ai_policy(context_id, enabled, created_at, updated_at) VALUES
        ('a', 1, 1, 1), ('b', 0, 1, 1), ('c', 1, 1, 1), ('d', 1, 1, 1), ('e', 1, 1, 1);
      INSERT INTO ai_client_context_exclusions(id, client_id, context_id, created_at) VALUES ('x1', 'cl1', 'd', 1);
    )");
    // A tool that reports what it saw and writes one capture, as a proposal would write its rows.
    Tool probe = [this](WriteTx& tx, const ToolCaller& caller, const Json& args,
                               const std::optional<QueryVector>& query) -> Result<ToolOutcome> {
      // Both values are overwritten on every run, so they describe the latest call that reached
      // the probe. A call refused before dispatching to it leaves the old ones standing.
      seen_shared_ = std::vector<std::string>(caller.shared.ids.begin(), caller.shared.ids.end());
      seen_query_ = query.has_value();
      MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO captures(id, raw_text, created_at, updated_at, origin_kind, "
                                           "origin_identity) VALUES (?1, 'from a client', ?2, ?2, ?3, ?4)"));
      // writes_ counts attempts, not rows: it goes up even when the transaction is rolled back
      // later, so a capture id is not reused within a test.
      stmt.bind(1, "k-" + std::to_string(++writes_)).bind(2, tx.now);
      stmt.bind(3, actor_kind_word(tx.actor.kind)).bind(4, tx.actor.identity);
      MOR_TRY(stmt.run());
      MOR_TRY(record_change(tx, "capture", "k-" + std::to_string(writes_), "put", 1));
      // The failure comes after both writes on purpose: a rollback then has a capture and a change
      // record to undo.
      if (args.contains("fail")) return fail(CoreError::not_found("no context with this id is shared with this client"));
      // The keys are given out of order so that a test can see the answer come out sorted. The
      // second part names the subject for the access log.
      return ToolOutcome{Json{{"zeta", 1}, {"alpha", caller.name}}, {"a"}};
    };
    tools_.add("probe", probe);
    tools_.add("search_knowledge", probe);
    // Counts announcements: a committed call should add one, a rolled back call none.
    set_change_sink(*vault_.shared, [this](const ChangeBatch&) { ++batches_; });
  }

  // The default condition "1" is true for every row, so a call without arguments counts the whole
  // log.
  int64_t log_rows(std::string_view where = "1") {
    return query_int(vault_.shared->writer, "SELECT COUNT(*) FROM ai_client_access_log WHERE " + std::string(where));
  }

  // Declared before vault_, so the vault is destroyed first, while its directory object still
  // exists.
  testing::TempDir dir_;
  Vault vault_;
  ToolRegistry tools_;
  std::vector<std::string> seen_shared_;
  bool seen_query_ = false;
  int writes_ = 0;
  int batches_ = 0;
};

// Follows one call into each place it leaves a trace: the answer, the access log, the written row,
// the change log and the sink.
TEST_F(ToolCalls, ASuccessfulCallAnswersLogsAndAnnounces) {
  auto answer = answer_tool_call(vault_, "cl1", "probe", Json::object(), tools_);
  ASSERT_TRUE(answer) << answer.error().display();
  EXPECT_EQ(answer->dump(), R"({"alpha":"Desk","zeta":1})");
  EXPECT_EQ(seen_shared_, std::vector<std::string>{"a"});
  // The arguments are empty, so the subject "a" can only come from the tool's outcome.
  EXPECT_EQ(query_text(vault_.shared->writer, "SELECT tool || '|' || subjects || '|' || outcome FROM ai_client_access_log"),
            R"(probe|["a"]|ok)");
  // The probe copies the transaction's actor into the row, which shows that the write is made in
  // the client's name, "mcp:" plus its id.
  EXPECT_EQ(query_text(vault_.shared->writer, "SELECT origin_kind || '|' || origin_identity FROM captures"),
            "integration|mcp:cl1");
  EXPECT_EQ(query_text(vault_.shared->writer, "SELECT actor_kind || '|' || actor_identity FROM change_log"),
            "integration|mcp:cl1");
  EXPECT_EQ(batches_, 1);
}

// The probe inserts its capture before failing, so zero captures proves the rollback. The log row
// survives because it is written in a second transaction, and its subject is the `id` argument,
// since a failed call has no outcome to take subjects from.
TEST_F(ToolCalls, ARefusedCallIsRolledBackAndLoggedOnItsOwn) {
  auto refused = answer_tool_call(vault_, "cl1", "probe", Json{{"fail", true}, {"id", "ctx-9"}}, tools_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(query_int(vault_.shared->writer, "SELECT COUNT(*) FROM captures"), 0);
  EXPECT_EQ(query_text(vault_.shared->writer, "SELECT tool || '|' || subjects || '|' || outcome FROM ai_client_access_log"),
            R"(probe|["ctx-9"]|refused)");
  EXPECT_EQ(batches_, 0);

  // An `id` that is not a string gives no subject, hence '[]'. The 200-character tool name comes
  // back in the error as 60 characters and an ellipsis.
  auto unknown = answer_tool_call(vault_, "cl1", std::string(200, 't'), Json{{"id", 7}}, tools_);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().display(), "invalid input: unknown tool: " + std::string(60, 't') + "\u2026");
  EXPECT_EQ(log_rows("subjects = '[]' AND outcome = 'refused'"), 1);
}

// What decides is whether ai_clients has a row for the id, revoked or not. One row is logged for
// 'gone', and the total must stay at 1 through the two calls after it.
TEST_F(ToolCalls, OnlyKnownClientsLeaveARefusedRow) {
  // The tool name is unknown as well, yet the error is about the client, so the client is checked
  // before the tool is looked up.
  auto removed = answer_tool_call(vault_, "gone", "nonsense", Json::object(), tools_);
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().code(), "ai_destination_not_allowed");
  EXPECT_EQ(removed.error().text(), "this client is not registered with Moraine, or it was removed");
  EXPECT_EQ(log_rows("client_id = 'gone' AND tool = 'nonsense' AND outcome = 'refused'"), 1);

  auto stranger = answer_tool_call(vault_, "never-registered", "probe", Json::object(), tools_);
  ASSERT_FALSE(stranger);
  EXPECT_EQ(log_rows(), 1);

  // The identity takes the client id's first line cut to 120 characters; a control character still refuses it.
  auto bad_identity = answer_tool_call(vault_, "desk\x01top", "probe", Json::object(), tools_);
  // Here make_actor fails, so answer_tool_call returns before it opens a transaction or tries to
  // log the refusal.
  ASSERT_FALSE(bad_identity);
  EXPECT_EQ(bad_identity.error().text(), "an actor identity is at most 200 characters, on one line");
  EXPECT_EQ(log_rows(), 1);
}

// With the vault closed, the attempt to log the refusal fails too. That second error is dropped,
// and the caller gets the one from the call itself.
TEST_F(ToolCalls, NothingIsLoggedWhileClosing) {
  close_vault(*vault_.shared);
  auto r = answer_tool_call(vault_, "cl1", "probe", Json::object(), tools_);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Moraine is closing and is not saving anything new");
  EXPECT_EQ(log_rows(), 0);
}

TEST_F(ToolCalls, TheQueryIsEmbeddedBeforeTheWriterIsTaken) {
  auto embedder = std::make_shared<testing::TestEmbedder>();
  bool writer_was_free = false;
  // Runs while the query is being embedded. If try_lock succeeds, nobody holds the writer at that
  // moment; the lock is given back at once because the write transaction needs it next.
  embedder->on_query = [&](std::string_view) {
    writer_was_free = vault_.shared->writer_mutex.try_lock();
    if (writer_was_free) vault_.shared->writer_mutex.unlock();
  };
  put_embedder(*vault_.embedder_slot, embedder);

  ASSERT_TRUE(answer_tool_call(vault_, "cl1", "search_knowledge", Json{{"query", "timber"}}, tools_));
  EXPECT_TRUE(seen_query_);
  EXPECT_TRUE(writer_was_free);

  // Blank text, a number and a missing query each mean no vector, not a failed call. The call
  // before left seen_query_ true, so each false is newly set by the probe.
  for (const Json& args : {Json{{"query", " \t "}}, Json{{"query", 5}}, Json::object()}) {
    ASSERT_TRUE(answer_tool_call(vault_, "cl1", "search_knowledge", args, tools_));
    EXPECT_FALSE(seen_query_) << args.dump();
  }
  ASSERT_TRUE(answer_tool_call(vault_, "cl1", "probe", Json{{"query", "timber"}}, tools_));
  EXPECT_FALSE(seen_query_);  // only search_knowledge embeds

  // A vector of the wrong length is dropped and the search still answers. The length is put right
  // again before `fail` is set, so the last call tests a failing model alone.
  embedder->wrong_length = 3;
  ASSERT_TRUE(answer_tool_call(vault_, "cl1", "search_knowledge", Json{{"query", "timber"}}, tools_));
  EXPECT_FALSE(seen_query_);
  embedder->wrong_length = 0;
  embedder->fail = true;
  ASSERT_TRUE(answer_tool_call(vault_, "cl1", "search_knowledge", Json{{"query", "timber"}}, tools_));
  EXPECT_FALSE(seen_query_);
}

// An empty slot gives no vector. With a model in place, the text is trimmed before the model sees
// it, and the result carries the model's id and threshold along with the vector of 4 numbers.
TEST(EmbedQuery, GivesTheModelsIdAndThreshold) {
  EmbedderSlot slot;
  EXPECT_FALSE(embed_query(slot, "x"));
  auto embedder = std::make_shared<testing::TestEmbedder>(4);
  std::string seen;
  embedder->on_query = [&](std::string_view t) { seen = t; };
  put_embedder(slot, embedder);
  auto q = embed_query(slot, "  garden shed \n");
  ASSERT_TRUE(q);
  EXPECT_EQ(seen, "garden shed");
  EXPECT_EQ(q->model_id, "test/embedder@0000000");
  EXPECT_EQ(q->vector.size(), 4u);
  EXPECT_FLOAT_EQ(q->threshold, 0.5f);
}

}  // namespace
}  // namespace mor
