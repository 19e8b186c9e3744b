/*
 * Runs listing, removal, exclusion and inclusion on a test vault, and checks both the client each
 * call answers and the rows it leaves. Clients are registered at chosen clock times, and the clock
 * is moved between calls, so a timestamp tells which call wrote it. The refusals are pinned too,
 * with the order of the checks behind them, and so is the empty change log.
 */
#include <gtest/gtest.h>

#include "core/services/vault_operations.h"
#include "core/testing/vault_test.h"

namespace mor {
namespace {

using testing::must_exec;

class ClientRegistry : public testing::VaultTest {
 protected:
  // Puts a deleted context and one with a lower-case title beside the shared ones. c1 gets a
  // policy row with AI on; c2 gets none, which the listing must read as off.
  void SetUp() override {
    VaultTest::SetUp();
    add_plan_and_shelved_contexts();
    must_exec(db(), R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, deleted_at)
        VALUES ('c-gone', 'Gone', 1, 1, 1, 2);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c2', 'errands', 1, 1, 1);
      INSERT INTO context_ai_policy(context_id, enabled, created_at, updated_at) VALUES ('c1', 1, 1, 1);
    )");
  }
  // Goes through register_ai_client with the clock set to `at`, then puts the clock back so that
  // later writes are stamped kNow. A failure is reported with EXPECT because ASSERT cannot be used
  // in a function that returns a value; the test then goes on with an empty client.
  AiClient registered(std::string_view name, int64_t at) {
    vault_.shared->clock_override = at;
    auto client = register_ai_client(vault_, name);
    EXPECT_TRUE(client) << client.error().display();
    vault_.shared->clock_override = kNow;
    return client.value_or(AiClient{});
  }
  // One entry for each row in the order inserted: context, created, lifted, and who lifted it.
  // IFNULL is needed because joining a null with || makes the whole entry null, and group_concat
  // would then drop a live exclusion. A live one reads "c1 50000 - ", with nothing after the last
  // space.
  std::string exclusions(const std::string& client_id) {
    return text(
        "SELECT group_concat(context_id || ' ' || created_at || ' ' || IFNULL(revoked_at, '-') || ' ' || "
        "revoked_kind, ', ') FROM (SELECT * FROM ai_client_context_exclusions WHERE client_id = '" +
        client_id + "' ORDER BY rowid)");
  }
};

TEST_F(ClientRegistry, ListsLiveClientsNewestFirstThenRemovedOnes) {
  auto empty = list_ai_clients(vault_);
  ASSERT_TRUE(empty) << empty.error().display();
  EXPECT_TRUE(empty->empty());

  // The client to be removed has the latest creation time, 30 against 10 and 20, so by age alone
  // it would come first. Only the rule that live clients precede removed ones puts it last.
  auto removed = registered("Desk helper", 30);
  auto older = registered("Old notebook app", 10);
  auto newer = registered("New notebook app", 20);
  ASSERT_TRUE(remove_ai_client(vault_, removed.id));
  // A removed client is shown without proposals or contexts whatever its row holds.
  must_exec(db(), "UPDATE ai_clients SET may_propose = 1 WHERE id = '" + older.id + "'");

  auto listed = list_ai_clients(vault_);
  ASSERT_TRUE(listed) << listed.error().display();
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[0].id, newer.id);
  EXPECT_EQ((*listed)[1].id, older.id);
  EXPECT_TRUE((*listed)[1].may_propose);
  EXPECT_EQ((*listed)[2].id, removed.id);
  EXPECT_EQ((*listed)[2].revoked_at, kNow);
  EXPECT_FALSE((*listed)[2].may_propose);
  EXPECT_TRUE((*listed)[2].contexts.empty());
  // Live clients see every context neither deleted nor archived, by lower-cased title.
  std::vector<std::pair<std::string, bool>> seen;
  for (const auto& c : (*listed)[0].contexts) seen.emplace_back(c.context_id, c.ai_enabled);
  // By plain byte order "Plan" would precede "errands", since capitals sort before small letters;
  // c2 coming first shows that case is ignored.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"c2", false}, {"c1", true}}));
}

// One line per client: id, name, created, removed, proposals, then its contexts
// as id, title, AI switch and exclusion.
std::string listing_text(const std::vector<AiClient>& clients) {
  std::string out;
  for (const AiClient& client : clients) {
    out += client.id + " " + client.name + " " + std::to_string(client.created_at) + " " +
           (client.revoked_at ? std::to_string(*client.revoked_at) : "-") + " " + (client.may_propose ? "1" : "0") +
           ":";
    // The two flags are written side by side: 10 is AI on and not excluded, 01 is AI off and
    // excluded.
    for (const ClientContext& c : client.contexts)
      out += " [" + c.context_id + " " + c.context_title + " " + (c.ai_enabled ? "1" : "0") +
             (c.excluded ? "1" : "0") + "]";
    out += "\n";
  }
  return out;
}

TEST_F(ClientRegistry, TheListingOfSeveralClientsIsPinned) {
  // The rows set up ties and exclusions that must not show. k-b and k-d were both created at 20,
  // so the id decides; "errands" and "Errands" differ only in case. x2 and x6 name an archived and
  // a deleted context, x3 is already lifted, and x5 belongs to a removed client.
  must_exec(db(), R"(
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES
      ('c3', 'apple', 1, 1, 1), ('c5', 'Errands', 1, 1, 1), ('c6', 'Été', 1, 1, 1);
    INSERT INTO context_ai_policy(context_id, enabled, created_at, updated_at) VALUES ('c3', 0, 1, 1), ('c6', 1, 1, 1);
    INSERT INTO ai_clients(id, name, created_at, revoked_at, may_propose) VALUES
      ('k-a', 'Alpha', 10, NULL, 1), ('k-b', 'Beta', 20, NULL, 0), ('k-c', 'Gamma', 30, 40, 1),
      ('k-d', 'Delta', 20, NULL, 1);
    INSERT INTO ai_client_context_exclusions(id, client_id, context_id, created_at, revoked_at) VALUES
      ('x1', 'k-a', 'c1', 1, NULL), ('x2', 'k-a', 'c-old', 1, NULL), ('x3', 'k-a', 'c2', 1, 5),
      ('x4', 'k-b', 'c5', 1, NULL), ('x5', 'k-c', 'c1', 1, NULL), ('x6', 'k-d', 'c-gone', 1, NULL);
  )");
  auto listed = list_ai_clients(vault_);
  ASSERT_TRUE(listed) << listed.error().display();
  // Two of the six exclusions show: x4 makes c5 read 01 for k-b, and x1 makes c1 read 11 for k-a.
  // k-c keeps its removal time, 40, but shows proposals as 0 although its row stores 1.
  EXPECT_EQ(listing_text(*listed),
            "k-b Beta 20 - 0: [c3 apple 00] [c2 errands 00] [c5 Errands 01] [c1 Plan 10] [c6 Été 10]\n"
            "k-d Delta 20 - 1: [c3 apple 00] [c2 errands 00] [c5 Errands 00] [c1 Plan 10] [c6 Été 10]\n"
            "k-a Alpha 10 - 1: [c3 apple 00] [c2 errands 00] [c5 Errands 00] [c1 Plan 11] [c6 Été 10]\n"
            "k-c Gamma 30 40 0:\n");
  // The listing says of each client what loading it alone says.
  for (const AiClient& client : *listed) {
    auto alone = load_ai_client(db(), client.id);
    ASSERT_TRUE(alone) << alone.error().display();
    EXPECT_EQ(listing_text({*alone}), listing_text({client}));
  }
}

TEST_F(ClientRegistry, ARemovedClientKeepsItsShapeEvenWithProposalsStoredOn) {
  auto client = registered("Desk helper", 10);
  ASSERT_TRUE(set_client_may_propose(vault_, client.id, true));
  auto removed = remove_ai_client(vault_, client.id);
  ASSERT_TRUE(removed) << removed.error().display();
  EXPECT_EQ(removed->revoked_at, kNow);
  EXPECT_FALSE(removed->may_propose);
  EXPECT_TRUE(removed->contexts.empty());
  // The row still stores 1 after removal, so the false answered above comes from how a removed
  // client is loaded, not from a write that cleared the flag.
  EXPECT_EQ(count("SELECT may_propose FROM ai_clients"), 1);

  // With the clock 5 later, a second removal that wrote again would show 50005; the answer and the
  // row must both stay at 50000.
  vault_.shared->clock_override = kNow + 5;
  auto again = remove_ai_client(vault_, client.id);
  ASSERT_TRUE(again) << again.error().display();
  EXPECT_EQ(again->revoked_at, kNow);
  EXPECT_EQ(count("SELECT revoked_at FROM ai_clients"), kNow);

  auto unknown = remove_ai_client(vault_, "nobody");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(unknown.error().text(), "client nobody");
}

TEST_F(ClientRegistry, ExcludeIncludeExcludeLeavesALiftedRowAndALiveOne) {
  auto client = registered("Desk helper", 10);
  auto excluded = exclude_client_context(vault_, client.id, "c1");
  ASSERT_TRUE(excluded) << excluded.error().display();
  // Index 1 is c1, because "errands" sorts before "Plan".
  EXPECT_TRUE(excluded->contexts[1].excluded);
  ASSERT_TRUE(exclude_client_context(vault_, client.id, "c1"));
  // The second exclusion succeeds but adds no row, as its INSERT finds a live one for the same
  // client and context.
  EXPECT_EQ(exclusions(client.id), "c1 50000 - ");

  vault_.shared->clock_override = kNow + 1;
  auto included = include_client_context(vault_, client.id, "c1");
  ASSERT_TRUE(included) << included.error().display();
  EXPECT_FALSE(included->contexts[1].excluded);
  ASSERT_TRUE(include_client_context(vault_, client.id, "c1"));  // nothing left to lift
  ASSERT_TRUE(include_client_context(vault_, client.id, "c2"));  // never excluded
  vault_.shared->clock_override = kNow + 2;
  ASSERT_TRUE(exclude_client_context(vault_, client.id, "c1"));
  // The first row keeps its history, made at 50000 and lifted at 50001. Excluding again at 50002
  // makes a second row, since a lifted one does not count as live. The two inclusions with nothing
  // to lift left no trace.
  EXPECT_EQ(exclusions(client.id), "c1 50000 50001 user, c1 50002 - ");
}

TEST_F(ClientRegistry, AnArchivedContextCanBeLeftOutAndStaysUnlistedADeletedOneIsNotFound) {
  auto client = registered("Desk helper", 10);
  auto archived = exclude_client_context(vault_, client.id, "c-old");
  ASSERT_TRUE(archived) << archived.error().display();
  // The exclusion is stored, but the answered client lists no archived contexts, so only the row
  // can prove it.
  for (const auto& c : archived->contexts) EXPECT_NE(c.context_id, "c-old");
  EXPECT_EQ(exclusions(client.id), "c-old 50000 - ");

  struct Case {
    const char* client;
    const char* context;
    ErrorKind kind;
    std::string text;
  };
  // Each case has one bad id. A deleted context gives the same kind of error as one that never
  // existed, so the answer does not tell them apart.
  const Case cases[] = {
      {"nobody", "c1", ErrorKind::NotFound, "client nobody"},
      {client.id.c_str(), "c-gone", ErrorKind::NotFound, "context c-gone"},
      {client.id.c_str(), "c-never", ErrorKind::NotFound, "context c-never"},
  };
  for (const auto& c : cases) {
    // Both operations share a signature and run through change_reading, so they can be looped over
    // and must refuse in the same words.
    for (auto op : {exclude_client_context, include_client_context}) {
      auto refused = op(vault_, c.client, c.context);
      ASSERT_FALSE(refused) << c.context;
      EXPECT_EQ(refused.error().kind(), c.kind);
      EXPECT_EQ(refused.error().text(), c.text);
    }
  }
  ASSERT_TRUE(remove_ai_client(vault_, client.id));
  for (auto op : {exclude_client_context, include_client_context}) {
    auto refused = op(vault_, client.id, "c1");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::Invalid);
    EXPECT_EQ(refused.error().text(), "this client was removed");
  }
  // The one row is the exclusion of c-old made at the start: none of the refused calls, before or
  // after the removal, wrote anything.
  EXPECT_EQ(count("SELECT count(*) FROM ai_client_context_exclusions"), 1);
}

TEST_F(ClientRegistry, NothingIsRecordedAsAChange) {
  auto client = registered("Desk helper", 10);
  ASSERT_TRUE(exclude_client_context(vault_, client.id, "c1"));
  ASSERT_TRUE(include_client_context(vault_, client.id, "c1"));
  ASSERT_TRUE(remove_ai_client(vault_, client.id));
  ASSERT_TRUE(list_ai_clients(vault_));
  // Four writes and a read have run by now, and neither the log nor batches_ may hold an entry for
  // them.
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0);
  EXPECT_TRUE(batches_.empty());
}

TEST_F(ClientRegistry, OnlyTheUserChoosesEvenWhileClosing) {
  auto client = registered("Desk helper", 10);
  // Closing first reveals the order of the checks. The agent is still told that only the user may
  // do this, because that check comes before the write; the user passes it and is stopped by the
  // closing vault.
  close_vault(*vault_.shared);
  auto agent = as(ActorKind::Agent, "script");
  EXPECT_EQ(remove_ai_client(agent, client.id).error().text(), "only you can remove a client");
  EXPECT_EQ(exclude_client_context(agent, client.id, "c1").error().text(),
            "only you can choose what a client may read");
  EXPECT_EQ(include_client_context(agent, client.id, "c1").error().text(),
            "only you can choose what a client may read");
  EXPECT_EQ(remove_ai_client(vault_, client.id).error().text(), kClosingText);
  EXPECT_EQ(exclude_client_context(vault_, client.id, "c1").error().text(), kClosingText);
}

}  // namespace
}  // namespace mor
