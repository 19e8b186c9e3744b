/*
 * Covers the AI switch of a context, then the registering of clients and their right to propose.
 * For the switch, the answered setting is checked against the policy row, its history and the
 * change log, because one call has to keep them in step and a call that changes nothing must leave
 * them alone. For clients, the cases pin the name rules, the refusals and the absence of any
 * logged change. The clock is moved by hand so that a timestamp tells which call wrote it.
 */
#include <gtest/gtest.h>

#include "core/services/vault_operations.h"
#include "core/testing/vault_test.h"

namespace mor {
namespace {

using testing::must_exec;

class AiSwitch : public testing::VaultTest {
 protected:
  // One context in each state the switch treats differently: live, archived and deleted. Plain SQL
  // logs no change, so trail() starts out empty.
  void SetUp() override {
    VaultTest::SetUp();
    must_exec(db(), R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'Plan', 1, 1, 1);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, archived_at)
        VALUES ('c-old', 'Shelved', 1, 1, 1, 2);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, deleted_at)
        VALUES ('c-gone', 'Gone', 1, 1, 1, 2);
    )");
  }
  // Inserts the grant directly, past the checks and the logging of allow_destination, so the trail
  // shows only what the switch itself did. No rev is given; the row starts at the table's default,
  // and a withdrawal then takes it to 2.
  void allow(const std::string& id, const std::string& connection, int64_t at) {
    must_exec(db(), "INSERT INTO context_ai_grants(id, context_id, connection_id, provider, endpoint, endpoint_reach, "
                    "reach, created_at, updated_at) VALUES ('" + id + "', 'c1', '" + connection +
                        "', 'anthropic', 'https://api.anthropic.com', 'remote', 'remote', " + std::to_string(at) +
                        ", " + std::to_string(at) + ")");
  }
  // The inner query sorts by seq before the rows are joined, so a match proves the order of the
  // changes as well as their presence.
  std::string trail() {
    return text("SELECT group_concat(entity_type || ' ' || entity_id || ' ' || op || ' ' || rev, ', ') FROM "
                "(SELECT * FROM change_log ORDER BY seq)");
  }
};

TEST_F(AiSwitch, OffWithoutAPolicyRowWritesNothing) {
  // Having no policy row already means off, so the call answers the setting without an updated_at
  // and stores nothing.
  auto setting = set_context_ai_enabled(vault_, "c1", false);
  ASSERT_TRUE(setting) << setting.error().display();
  EXPECT_EQ(setting->context_id, "c1");
  EXPECT_FALSE(setting->enabled);
  EXPECT_FALSE(setting->updated_at);
  EXPECT_TRUE(setting->destinations.empty());
  EXPECT_EQ(count("SELECT count(*) FROM context_ai_policy"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM context_ai_policy_history"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0);
  EXPECT_TRUE(batches_.empty());
}

TEST_F(AiSwitch, OnTwiceWritesOnceAndOffAgainCountsOn) {
  auto on = set_context_ai_enabled(vault_, "c1", true);
  ASSERT_TRUE(on) << on.error().display();
  EXPECT_TRUE(on->enabled);
  EXPECT_EQ(on->updated_at, kNow);
  vault_.shared->clock_override = kNow + 5;
  auto again = set_context_ai_enabled(vault_, "c1", true);
  ASSERT_TRUE(again);
  // The clock stood at 50005 for this call, so a time still at 50000 shows that nothing was
  // written.
  EXPECT_EQ(again->updated_at, kNow);
  EXPECT_EQ(text("SELECT enabled || ' ' || rev || ' ' || created_at || ' ' || origin_kind FROM context_ai_policy"),
            "1 1 50000 user");
  EXPECT_EQ(text("SELECT group_concat(enabled || ' ' || device_id || ' ' || actor_kind || ' ' || created_at) FROM "
                 "context_ai_policy_history"),
            "1 dev user 50000");
  EXPECT_EQ(trail(), "ai_policy c1 put 1");
  // Two calls, one batch: the repeated switch-on announced nothing.
  EXPECT_EQ(batches_.size(), 1u);

  // The assistant may turn AI off, though only the user may turn it on. This is a real change, so
  // rev goes from 1 to 2 and the history gains a row under the assistant's name.
  auto off = set_context_ai_enabled(assistant(), "c1", false);
  ASSERT_TRUE(off) << off.error().display();
  EXPECT_FALSE(off->enabled);
  EXPECT_EQ(off->updated_at, kNow + 5);
  EXPECT_EQ(text("SELECT enabled || ' ' || rev FROM context_ai_policy"), "0 2");
  EXPECT_EQ(text("SELECT actor_kind || ' ' || actor_identity FROM context_ai_policy_history WHERE enabled = 0"),
            "assistant Quillmate");
  EXPECT_EQ(trail(), "ai_policy c1 put 1, ai_policy c1 put 2");
}

TEST_F(AiSwitch, SwitchingOffWithdrawsEveryDestinationOldestFirst) {
  ASSERT_TRUE(set_context_ai_enabled(vault_, "c1", true));
  // The later grant is inserted first, 300 before 200, so following the order of insertion would
  // withdraw them the wrong way round.
  allow("g-late", "work", 300);
  allow("g-early", "home", 200);
  vault_.shared->clock_override = kNow + 1;
  auto off = set_context_ai_enabled(assistant(), "c1", false);
  ASSERT_TRUE(off) << off.error().display();
  EXPECT_TRUE(off->destinations.empty());
  // The switch is logged first, then one delete for each grant, oldest first. Each grant goes from
  // rev 1 to 2.
  EXPECT_EQ(trail(), "ai_policy c1 put 1, ai_policy c1 put 2, ai_grant g-early delete 2, ai_grant g-late delete 2");
  // Withdrawn grants stay in the table, stamped with the time and the actor of the switch-off,
  // here 50001 and the assistant.
  EXPECT_EQ(text("SELECT group_concat(id || ' ' || revoked_at || ' ' || revoked_kind || ' ' || revoked_identity || "
                 "' ' || updated_at || ' ' || rev, ', ') FROM (SELECT * FROM context_ai_grants ORDER BY id)"),
            "g-early 50001 assistant Quillmate 50001 2, g-late 50001 assistant Quillmate 50001 2");
  EXPECT_EQ(count("SELECT count(*) FROM context_ai_policy_history"), 2);
}

TEST_F(AiSwitch, TheSettingListsLiveDestinationsInTheOrderAllowed) {
  ASSERT_TRUE(set_context_ai_enabled(vault_, "c1", true));
  // Inserted newest first, so the expected order has to come from created_at. g0 is the oldest and
  // would lead the list if its withdrawal below were ignored.
  allow("g2", "work", 300);
  allow("g1", "home", 200);
  allow("g0", "old", 100);
  must_exec(db(), "UPDATE context_ai_grants SET revoked_at = 400, revoked_kind = 'user' WHERE id = 'g0'");
  auto setting = set_context_ai_enabled(vault_, "c1", true);  // already on: a read
  ASSERT_TRUE(setting) << setting.error().display();
  ASSERT_EQ(setting->destinations.size(), 2u);
  const AiGrant& first = setting->destinations[0];
  EXPECT_EQ(first.id, "g1");
  EXPECT_EQ(first.connection_id, "home");
  EXPECT_EQ(first.reach, Reach::Remote);
  EXPECT_EQ(first.created_at, 200);
  EXPECT_FALSE(first.revoked_at);
  EXPECT_FALSE(first.revoked_by);
  EXPECT_EQ(setting->destinations[1].id, "g2");
}

TEST_F(AiSwitch, ArchivedAndDeletedContextsCanOnlyBeSwitchedOff) {
  struct Case {
    std::string context_id;
    bool enabled;
    // Empty when the call must succeed.
    std::optional<ErrorKind> kind;
    std::string text;
  };
  // c-old and c-gone appear with both values: turning on is refused, turning off is accepted.
  // c-none is refused even for off, because there is no such context at all.
  const Case cases[] = {
      {"c-old", true, ErrorKind::Invalid, "this context is in the Archive. Restore it first"},
      {"c-gone", true, ErrorKind::NotFound, "context c-gone"},
      {"c-none", false, ErrorKind::NotFound, "context c-none"},
      {"c-old", false, std::nullopt, ""},
      {"c-gone", false, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto result = set_context_ai_enabled(vault_, c.context_id, c.enabled);
    if (!c.kind) {
      EXPECT_TRUE(result) << c.context_id << ": " << result.error().display();
      continue;
    }
    ASSERT_FALSE(result) << c.context_id;
    EXPECT_EQ(result.error().kind(), *c.kind);
    EXPECT_EQ(result.error().text(), c.text);
  }
  // The accepted calls above found no policy row and so had nothing to write. This row gives the
  // deleted context a switch that is on, and turning it off must then add the single history row
  // counted below.
  must_exec(db(), "INSERT INTO context_ai_policy(context_id, enabled, created_at, updated_at) VALUES ('c-gone', 1, 1, 1)");
  auto off = set_context_ai_enabled(vault_, "c-gone", false);
  ASSERT_TRUE(off) << off.error().display();
  EXPECT_FALSE(off->enabled);
  EXPECT_EQ(count("SELECT count(*) FROM context_ai_policy_history"), 1);
}

TEST_F(AiSwitch, OnlyTheUserTurnsItOnEvenWhileClosing) {
  // With the vault closing, the text of each refusal shows which check came first. The assistant
  // turning AI on fails on who it is, before the write; turning it off is open to it, so it gets
  // as far as the closing vault, as the user does.
  close_vault(*vault_.shared);
  auto refused = set_context_ai_enabled(assistant(), "c1", true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Invalid);
  EXPECT_EQ(refused.error().text(), "only you can turn AI on for a context");
  EXPECT_EQ(set_context_ai_enabled(assistant(), "c1", false).error().text(), kClosingText);
  EXPECT_EQ(set_context_ai_enabled(vault_, "c1", true).error().text(), kClosingText);
}

class AiClients : public testing::VaultTest {};

TEST_F(AiClients, NamesAreOneLineOfOneToEightyCharacters) {
  std::string eighty;
  // This letter takes two bytes, so the name is 160 bytes long and passes only if characters are
  // counted.
  for (int i = 0; i < 80; ++i) eighty += "\u00e9";
  struct Case {
    std::string name;
    std::optional<std::string> stored;
  };
  // A missing `stored` means the name is refused. One letter more makes 81 characters; U+0087 is a
  // control character outside ASCII; and a name of spaces is empty once trimmed. The tab in the
  // second name is accepted because it stands at the end.
  const Case cases[] = {
      {eighty, eighty},
      {"  Quillmate Desk \t", "Quillmate Desk"},
      {eighty + "e", std::nullopt},
      {"two\nlines", std::nullopt},
      {"bell\u0087", std::nullopt},
      {"    ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto client = register_ai_client(vault_, c.name);
    if (c.stored) {
      ASSERT_TRUE(client) << client.error().display();
      EXPECT_EQ(client->name, *c.stored);
      continue;
    }
    ASSERT_FALSE(client) << c.name;
    EXPECT_EQ(client.error().kind(), ErrorKind::Invalid);
    EXPECT_EQ(client.error().text(), "a client's name is 1 to 80 characters, on one line");
  }
  // Only the two accepted names left a row.
  EXPECT_EQ(count("SELECT count(*) FROM ai_clients"), 2);
}

TEST_F(AiClients, RegisteringAndAllowingProposalsRecordNoChange) {
  // "beta" is inserted before "Alpha" and must still come second, as contexts are ordered by
  // title. Only cb has a policy row, so ca must read as off, and the archived context must not be
  // listed.
  must_exec(db(), R"(
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES
      ('cb', 'beta', 1, 1, 1), ('ca', 'Alpha', 1, 1, 1);
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, archived_at)
      VALUES ('c-old', 'Shelved', 1, 1, 1, 2);
    INSERT INTO context_ai_policy(context_id, enabled, created_at, updated_at) VALUES ('cb', 1, 1, 1);
  )");
  auto client = register_ai_client(vault_, "Quillmate");
  ASSERT_TRUE(client) << client.error().display();
  EXPECT_EQ(client->created_at, kNow);
  EXPECT_FALSE(client->revoked_at);
  EXPECT_FALSE(client->may_propose);
  ASSERT_EQ(client->contexts.size(), 2u);
  EXPECT_EQ(client->contexts[0].context_id, "ca");
  EXPECT_FALSE(client->contexts[0].ai_enabled);
  EXPECT_EQ(client->contexts[1].context_title, "beta");
  EXPECT_TRUE(client->contexts[1].ai_enabled);
  EXPECT_FALSE(client->contexts[1].excluded);
  // Registering names neither kind nor may_propose in its INSERT, so "mcp" and 0 are the table's
  // defaults: a new client cannot propose until the user allows it.
  EXPECT_EQ(text("SELECT kind || ' ' || may_propose || ' ' || origin_kind FROM ai_clients"), "mcp 0 user");

  // The repeated true checks that setting the value already held is accepted, not refused.
  for (bool allowed : {true, true, false}) {
    auto changed = set_client_may_propose(vault_, client->id, allowed);
    ASSERT_TRUE(changed) << changed.error().display();
    EXPECT_EQ(changed->may_propose, allowed);
  }
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0);
  EXPECT_TRUE(batches_.empty());
}

TEST_F(AiClients, ARemovedOrUnknownClientIsRefused) {
  auto client = register_ai_client(vault_, "Quillmate");
  ASSERT_TRUE(client);
  // Marked as removed by SQL with proposals still on, so asking for true would change nothing in
  // the flag; the refusal must come from revoked_at.
  must_exec(db(), "UPDATE ai_clients SET may_propose = 1, revoked_at = 9 WHERE id = '" + client->id + "'");
  auto removed = set_client_may_propose(vault_, client->id, true);
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().kind(), ErrorKind::Invalid);
  EXPECT_EQ(removed.error().text(), "this client was removed");
  auto unknown = set_client_may_propose(vault_, "nobody", true);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(unknown.error().text(), "client nobody");
}

TEST_F(AiClients, OnlyTheUserManagesClientsEvenWhileClosing) {
  auto client = register_ai_client(vault_, "Quillmate");
  ASSERT_TRUE(client);
  close_vault(*vault_.shared);
  auto agent = as(ActorKind::Agent, "script");
  EXPECT_EQ(register_ai_client(agent, "Other").error().text(), "only you can register a client");
  // Wrong in two ways, actor and name: the actor is checked first, so the name is never complained
  // of.
  EXPECT_EQ(register_ai_client(agent, "").error().text(), "only you can register a client");
  EXPECT_EQ(set_client_may_propose(agent, client->id, true).error().text(), "only you can change what a client may do");
  // The name is checked before the write opens, so a bad one is reported even while the vault is
  // closing. The good name on the next line gets as far as the write and meets the closing text.
  EXPECT_EQ(register_ai_client(vault_, "").error().text(), "a client's name is 1 to 80 characters, on one line");
  EXPECT_EQ(register_ai_client(vault_, "Other").error().text(), kClosingText);
}

}  // namespace
}  // namespace mor
