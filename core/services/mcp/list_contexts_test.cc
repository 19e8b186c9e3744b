/*
 * Tests list_contexts through the whole tool call, so what a client may see, the reply and the
 * access log are checked together. Contexts are made with the real services where possible, and
 * plain SQL sets what needs an exact value, such as revocations and activity times. The cases
 * cover what makes a context visible, a removed client, an empty list, the form of a summary and
 * the limit of 500.
 */
#include "core/services/mcp/list_contexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/base/ids.h"
#include "core/services/archive/archive_operations.h"
#include "core/services/checkpoints/finish_context.h"
#include "core/services/folders/folder_operations.h"
#include "core/services/mcp/mcp_test_vault.h"

namespace mor {
namespace {

using testing::must_exec;

// Adds two helpers to the shared MCP fixture, which supplies the vault, a registered client and
// the calls that expect an answer or a refusal.
class ListContexts : public testing::McpVaultTest {
 protected:
  std::vector<std::string> listed_titles() {
    std::vector<std::string> titles;
    // The reply is kept in a local because the loop below walks a part of it, which must stay
    // alive until the loop ends.
    const Json reply = ok("list_contexts", Json::object());
    for (const Json& c : reply["contexts"]) titles.push_back(c["title"]);
    return titles;
  }
  // With `revoked` the row is still inserted but carries a revoked_at, which stands for an
  // exclusion that was later withdrawn.
  void exclude(const std::string& client, const std::string& context_id, bool revoked = false) {
    must_exec(db(), "INSERT INTO ai_client_context_exclusions(id, client_id, context_id, created_at, revoked_at) "
                    "VALUES ('" + new_uuid_v7() + "', '" + client + "', '" + context_id + "', 1, " +
                        (revoked ? "2" : "NULL") + ")");
  }
};

// Each case starts from a context the client can read, makes one change and looks again in new
// calls. Nothing is reset in between, so an answer remembered from before the change would show up
// as a failure.
TEST_F(ListContexts, WhatIsSharedIsDecidedAfreshInEveryCall) {
  auto other = register_ai_client(vault_, "Quartzline");
  ASSERT_TRUE(other);
  struct Case {
    std::string name;
    std::function<void(const std::string&)> change;
    bool shared;
  } cases[] = {
      {"left as it is", [](const std::string&) {}, true},
      {"switch turned off", [&](const std::string& id) { ASSERT_TRUE(set_context_ai_enabled(vault_, id, false)); },
       false},
      {"archived", [&](const std::string& id) { ASSERT_TRUE(archive_context(vault_, id)); }, false},
      {"deleted",
       [&](const std::string& id) {
         ASSERT_TRUE(archive_context(vault_, id));
         ASSERT_TRUE(delete_archived_context(vault_, id));
       },
       false},
      {"excluded for this client", [&](const std::string& id) { exclude(client_, id); }, false},
      {"excluded for another client", [&](const std::string& id) { exclude(other->id, id); }, true},
      {"an exclusion withdrawn", [&](const std::string& id) { exclude(client_, id, true); }, true},
  };
  // Stays shared throughout, so a case that expects its context to vanish must still find this one
  // and cannot pass on an empty list.
  shared_context("Steady");
  for (const Case& c : cases) {
    const std::string id = shared_context(c.name);
    // Proves the context was readable before the change, so a later refusal must come from the
    // change.
    EXPECT_TRUE(ok("read_context", Json{{"id", id}}).contains("thoughts")) << c.name;
    c.change(id);
    std::vector<std::string> expected = {"Steady"};
    if (c.shared) expected.push_back(c.name);
    std::vector<std::string> titles = listed_titles();
    // Contexts of earlier cases that are still shared remain in the list, so only this case's
    // title and "Steady" are kept.
    std::erase_if(titles, [&](const std::string& t) { return t != c.name && t != "Steady"; });
    // Puts "Steady" first whatever the activity times are, to match how `expected` is built. The
    // order of the list is tested elsewhere.
    std::sort(titles.begin(), titles.end(), [](const std::string& a, const std::string& b) {
      return (a == "Steady") > (b == "Steady");
    });
    EXPECT_EQ(titles, expected) << c.name;
    // Reading must agree with listing. The refusal speaks only of an id that is not shared, so the
    // client does not learn whether the context was archived, deleted or excluded.
    if (!c.shared) {
      EXPECT_EQ(refusal("read_context", Json{{"id", id}}),
                "not found: no context with this id is shared with this client")
          << c.name;
    }
  }
}

// The client is revoked after the fixture has registered it, and both an existing tool and an
// unknown one must give the same refusal. Each leaves a single refused row under the tool name
// that was asked for.
TEST_F(ListContexts, AClientRemovedInsideTheCallIsRefusedAndLogged) {
  shared_context("Harbour survey");
  must_exec(db(), "UPDATE ai_clients SET revoked_at = 7 WHERE id = '" + client_ + "'");
  for (std::string_view tool : {"list_contexts", "no_such_tool"}) {
    auto reply = call(tool, Json::object());
    ASSERT_FALSE(reply) << tool;
    EXPECT_EQ(reply.error().code(), "ai_destination_not_allowed") << tool;
    EXPECT_EQ(reply.error().display(),
              "not allowed: this client is not registered with Moraine, or it was removed")
        << tool;
    EXPECT_EQ(count("SELECT count(*) FROM ai_client_access_log WHERE outcome = 'refused' AND tool = '" +
                    std::string(tool) + "'"),
              1)
        << tool;
  }
}

// Having nothing to list is a success: the log says ok with no subjects. The odd arguments show
// that the tool ignores what it is sent.
TEST_F(ListContexts, NothingSharedAnswersAnEmptyList) {
  const std::string off = shared_context("Dormant");
  ASSERT_TRUE(set_context_ai_enabled(vault_, off, false));
  EXPECT_EQ(ok("list_contexts", Json{{"anything", 1}, {"zeta", Json::array()}}).dump(), R"({"contexts":[]})");
  EXPECT_EQ(text("SELECT subjects || ' ' || outcome FROM ai_client_access_log"), "[] ok");
}

// Three contexts cover the two ends of a summary: "Filed" has every field filled, while the plain
// one has only a title, longer than the limit for the other texts, which must come back whole.
TEST_F(ListContexts, SummariesCutTheirTextsAndCountLiveThoughts) {
  auto folder = create_folder(vault_, NewFolder{.name = "Fieldwork"});
  ASSERT_TRUE(folder);
  const std::string title = "A title well past three hundred characters " + std::string(300, 't');
  const std::string plain = shared_context(title, 10);
  const std::string filed = shared_context("Filed", 20);
  ASSERT_TRUE(set_context_folder(vault_, filed, folder->id));
  // The description opens with blank lines and has a second line after the long one, so the
  // preview must find the first line with text and stop at its end.
  ASSERT_TRUE(autosave_context(vault_, filed,
                               ContextPatch{.description = "\n  \nfirst line " + std::string(300, 'd') + "\nsecond",
                                            .current_state = "  drafting  ",
                                            .next_action = "call the harbour master"},
                               true));
  ASSERT_TRUE(finish_context(vault_, filed, FinishContext{.how = Finished::Abandoned}));
  const std::string other = shared_context("Elsewhere", 5);
  // Of the four thoughts in `filed`, one is deleted and one moved, which leaves the count of 2
  // expected below.
  const std::string kept = thought(filed, "kept");
  const std::string gone = thought(filed, "gone");
  const std::string away = thought(filed, "away");
  thought(filed, "kept too");
  ASSERT_TRUE(delete_entry(vault_, gone));
  ASSERT_TRUE(move_entry(vault_, away, other));
  // Set last, because the edits above may change activity times themselves. 40, 30 and 5 fix the
  // order as filed, plain, other.
  must_exec(db(), "UPDATE contexts SET last_active_at = 40 WHERE id = '" + filed + "'");
  must_exec(db(), "UPDATE contexts SET last_active_at = 30 WHERE id = '" + plain + "'");
  must_exec(db(), "UPDATE contexts SET last_active_at = 5 WHERE id = '" + other + "'");
  (void)kept;

  Json reply = ok("list_contexts", Json::object());
  ASSERT_EQ(reply["contexts"].size(), 3u);
  // Comparing the dumped text checks the exact set of keys and their order along with the values.
  EXPECT_EQ(reply["contexts"][0].dump(),
            Json({{"current_state", "drafting"},
                  {"description", "first line " + std::string(289, 'd') + "\u2026"},
                  {"finished", "abandoned"},
                  {"folder", "Fieldwork"},
                  {"id", filed},
                  {"last_active_at", 40},
                  {"next_action", "call the harbour master"},
                  {"thoughts", 2},
                  {"title", "Filed"}})
                .dump());
  EXPECT_EQ(reply["contexts"][1].dump(), Json({{"current_state", ""},
                                               {"description", ""},
                                               {"finished", nullptr},
                                               {"folder", nullptr},
                                               {"id", plain},
                                               {"last_active_at", 30},
                                               {"next_action", ""},
                                               {"thoughts", 0},
                                               {"title", title}})
                                             .dump());
  EXPECT_EQ(reply["contexts"][2]["thoughts"], 1);  // the moved thought's copy
  // The logged subjects must be in the order of the list, not the order of creation.
  EXPECT_EQ(text("SELECT subjects FROM ai_client_access_log"), Json({filed, plain, other}).dump());
}

// Contexts and their policy rows by bulk SQL: `n` contexts "bulk-00000" …, activity time i,
// the first two sharing the oldest time.
void add_bulk_contexts(sql::Connection& db, int n) {
  // i runs from 0 to n - 1, and max(i, 1) gives both 0 and 1 the time 1. The numbers are padded to
  // five digits so that ids sort as text in numeric order.
  testing::must_exec(db, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i + 1 < " +
                             std::to_string(n) +
                             ") INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
                             "SELECT printf('bulk-%05d', i), 'Bulk ' || i, max(i, 1), 1, 1 FROM k; "
                             "INSERT INTO context_ai_policy(context_id, enabled, created_at, updated_at) "
                             "SELECT id, 1, 1, 1 FROM contexts WHERE id LIKE 'bulk-%';");
}

// Contexts 500 down to 2 have distinct times and fill the first 499 places. That leaves one place
// for the two that share time 1, so the order by id has to decide.
TEST_F(ListContexts, FiveHundredAtMostTheOldestLeftOut) {
  add_bulk_contexts(db(), 501);
  Json contexts = ok("list_contexts", Json::object())["contexts"];
  ASSERT_EQ(contexts.size(), 500u);
  EXPECT_EQ(contexts[0]["id"], "bulk-00500");
  // bulk-00000 and bulk-00001 share the oldest time; the greater id is the one left out.
  EXPECT_EQ(contexts[499]["id"], "bulk-00000");
  for (const Json& c : contexts) EXPECT_NE(c["id"], "bulk-00001");
}

// SQLite takes at most 32766 parameters in a statement by default, so one parameter per id would
// fail here. The times are distinct at the top, so the 500 newest run from 32999 down to 32500.
TEST_F(ListContexts, MoreContextsThanSqliteTakesParametersAreAnsweredAlike) {
  add_bulk_contexts(db(), 33'000);
  Json contexts = ok("list_contexts", Json::object())["contexts"];
  ASSERT_EQ(contexts.size(), 500u);
  EXPECT_EQ(contexts[0]["id"], "bulk-32999");
  EXPECT_EQ(contexts[499]["id"], "bulk-32500");
}

}  // namespace
}  // namespace mor
