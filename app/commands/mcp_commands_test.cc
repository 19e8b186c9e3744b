/*
 * Drives the AI-client commands through the command table, and checks the configuration text and
 * the token maker directly. The fixture registers a local API setup whose key store is held in
 * memory and shared with the tests, so they can read, plant or delete a client's entry and make
 * the store fail. Most tests add a client first and use the id from that answer in the calls that
 * follow. A fixed clock makes creation and removal times exact, and a counting change sink shows
 * whether a command recorded a change.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "ai/testing/memory_key_store.h"
#include "app/commands/client_config.h"
#include "app/commands/command_table_test.h"
#include "app/fs/file_io.h"
#include "core/changes/notify.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;
using testing::must_exec;

// Gives each test a vault with one AI-enabled context, c1, and a local API setup, both reached by
// the commands through states_.
class McpCommands : public CommandTableTest {
 protected:
  // The base SetUp runs first because the lines after it use the vault and the states.
  void SetUp() override {
    CommandTableTest::SetUp();
    // With the clock held here, created_at and revoked_at are exactly 50000 until a test moves it.
    vault_.shared->clock_override = 50'000;
    set_change_sink(*vault_.shared, [this](const ChangeBatch&) { ++batches_; });
    // The setup shares store_ with the fixture, so what a command writes is visible to the test,
    // and a failure set by the test reaches the command.
    states_->manage_local_api(std::make_shared<const LocalApiSetup>(
        LocalApiSetup{dir_ / "run" / "mcp-0011223344556677.sock", relay_, store_}));
    // The enabled policy row is what makes c1 appear with ai_enabled true in the include and
    // exclude answers.
    must_exec(vault_.shared->writer, R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'Plan', 1, 1, 1);
      INSERT INTO context_ai_policy(context_id, enabled, created_at, updated_at) VALUES ('c1', 1, 1, 1);
    )");
  }
  Json ok_json(const std::string& name, const Json& args) { return Json::parse(ok(name, args.dump().c_str())); }
  // Only for refusals that carry a JSON object: std::get throws if the reply holds something else.
  // Dumping and parsing again turns the ordered value into a Json that can be compared with the
  // expected one.
  Json refused(const std::string& name, const Json& args) {
    auto reply = call(name, args.dump().c_str());
    EXPECT_FALSE(reply.ok) << name << " " << dump(reply);
    const auto& v = std::get<OrderedJson>(reply.value);
    return Json::parse(v.dump());
  }
  std::string only(std::string_view sql) { return testing::query_text(vault_.shared->writer, sql); }
  int64_t count(std::string_view sql) { return testing::query_int(vault_.shared->writer, sql); }

  // Only the path is set. No file is made, so command_found is false until a test creates one.
  // dir_ belongs to the base class and is ready before this initializer runs.
  fs::path relay_ = dir_ / "bin" / "mor-mcp";
  std::shared_ptr<ai::testing::MemoryKeyStore> store_ = std::make_shared<ai::testing::MemoryKeyStore>();
  // Counts the batches handed to the change sink set in SetUp.
  int batches_ = 0;
};

// Compares byte for byte, so a changed indent, key order or trailing line feed fails the test.
TEST(ClientConfigText, MatchesTheGoldenFileWithItsEscapesAndNoFinalLineFeed) {
  // The relay path holds quotes and a backslash to exercise the JSON escapes. The key store may be
  // null because the token is passed in and not fetched.
  LocalApiSetup setup{"/run/user/1000/app.moraine.desktop/mcp-00112233aabbccdd.sock", "/opt/odd \"tools\"\\dir/mor-mcp",
                      nullptr};
  AiClient client{"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b", "Desk helper", 7};
  auto config = client_config_json(setup, client,
                                   ai::SecretText("00f94acee67e694865e39b04622b4c6253933ed01c69428c29d0b322a24cc4bd"));
  auto golden = read_file(fs::path(MOR_SOURCE_DIR) / "app/commands/testdata/mcp_client_config.json");
  ASSERT_TRUE(golden) << golden.error().display();
  EXPECT_EQ(config.json.view(), *golden);
  // The separate command field keeps the path as it is; the escapes belong only to the JSON text.
  EXPECT_EQ(config.command, "/opt/odd \"tools\"\\dir/mor-mcp");
  EXPECT_FALSE(config.command_found);
  OrderedJson reply = client_config_reply(config);
  std::vector<std::string> keys;
  // The ordered type yields keys in the order they were written, so this pins the order of the
  // reply.
  for (const auto& [key, value] : reply.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"client", "command", "command_found", "pipe", "token", "json"}));
}

TEST(ClientToken, IsSixtyFourLowerCaseHexDigitsNewEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto token = new_client_token();
    ASSERT_TRUE(token) << token.error();
    // regex_match has to cover the whole text, so this checks the length of 64 as well as the
    // digits.
    EXPECT_TRUE(std::regex_match(std::string(token->view()), std::regex("[0-9a-f]{64}"))) << token->view();
    seen.emplace(token->view());
  }
  // The set drops repeats, so 50 entries after 50 rounds means no token came twice.
  EXPECT_EQ(seen.size(), 50u);
}

TEST_F(McpCommands, AddingGivesTheConfigurationAndKeepsANewTokenPerClient) {
  // The spaces around the name are trimmed, and the second call shows that two clients may share a
  // name: they differ by id and token.
  Json first = ok_json("mcp_client_add", {{"name", "  Desk helper  "}});
  Json second = ok_json("mcp_client_add", {{"name", "Desk helper"}});
  for (const Json* reply : {&first, &second}) {
    const std::string id = (*reply)["client"]["id"];
    const std::string token = (*reply)["token"];
    EXPECT_EQ((*reply)["client"]["name"], "Desk helper");
    EXPECT_EQ((*reply)["command"], relay_.string());
    EXPECT_EQ((*reply)["command_found"], false);
    EXPECT_EQ((*reply)["pipe"], (dir_ / "run" / "mcp-0011223344556677.sock").string());
    // The entry's account is "mcp-client:" followed by the client's id, which keeps one token per
    // client.
    EXPECT_EQ(store_->entry("mcp-client:" + id), token);
    // The json field is a string that holds a document of its own, so it needs a second parse.
    Json text = Json::parse(std::string((*reply)["json"]));
    EXPECT_EQ(text["mcpServers"]["moraine"]["env"]["MOR_MCP_TOKEN"], token);
    EXPECT_EQ(text["mcpServers"]["moraine"]["env"]["MOR_MCP_CLIENT"], id);
  }
  EXPECT_NE(first["client"]["id"], second["client"]["id"]);
  EXPECT_NE(first["token"], second["token"]);
  // Showing it again reads the same entry.
  Json shown = ok_json("mcp_client_config", {{"id", first["client"]["id"]}});
  EXPECT_EQ(shown["token"], first["token"]);
  EXPECT_EQ(shown["json"], first["json"]);
}

TEST_F(McpCommands, TheRelayIsFoundOnlyAsAFile) {
  Json added = ok_json("mcp_client_add", {{"name", "Desk helper"}});
  const Json id = {{"id", added["client"]["id"]}};
  // Puts a directory at the relay's own path: something exists there, but it is not a file and
  // must not count as found.
  fs::create_directories(relay_);
  EXPECT_EQ(ok_json("mcp_client_config", id)["command_found"], false);
  // Removes only the relay directory; its parent `bin` stays, so the file can be created in its
  // place.
  fs::remove(relay_);
  std::ofstream(relay_) << "#!/bin/sh\n";
  EXPECT_EQ(ok_json("mcp_client_config", id)["command_found"], true);
}

// The name is checked at registration, before a token is made, so neither a row nor a store write
// is left behind.
TEST_F(McpCommands, ARefusedNameMakesNoClientAndNoToken) {
  Json refusal = refused("mcp_client_add", {{"name", "two\nlines"}});
  EXPECT_EQ(refusal, (Json{{"code", "invalid"},
                           {"message", "invalid input: a client's name is 1 to 80 characters, on one line"}}));
  EXPECT_EQ(count("SELECT count(*) FROM ai_clients"), 0);
  EXPECT_EQ(store_->writes(), 0u);
}

TEST_F(McpCommands, AFailingStoreLeavesTheNewClientRemoved) {
  // From here on the store's calls fail with this text, which the refusal below repeats after its
  // own prefix.
  store_->fail_with("the credential store refused access: locked");
  Json refusal = refused("mcp_client_add", {{"name", "Desk helper"}});
  EXPECT_EQ(refusal, (Json{{"code", "key_store"},
                           {"message", "the token could not be kept: the credential store refused access: locked"}}));
  // In SQL, joining text with NULL gives NULL, so this match also proves that revoked_at was set,
  // at the fixed time 50000.
  EXPECT_EQ(only("SELECT name || ' ' || revoked_at FROM ai_clients"), "Desk helper 50000");
}

// Three clients, three outcomes: Gone is removed, Lost is live but has no token, and Kept has
// both.
TEST_F(McpCommands, ShowingAConfigurationNeedsALiveClientAndItsEntry) {
  Json kept = ok_json("mcp_client_add", {{"name", "Kept"}});
  Json lost = ok_json("mcp_client_add", {{"name", "Lost"}});
  Json gone = ok_json("mcp_client_add", {{"name", "Gone"}});
  ok_json("mcp_client_remove", {{"id", gone["client"]["id"]}});
  // Deletes the entry behind the commands' back, so the client stays live in the vault while its
  // token is missing.
  ASSERT_TRUE(store_->delete_credential("mcp-client:" + std::string(lost["client"]["id"])));

  EXPECT_EQ(refused("mcp_client_config", {{"id", gone["client"]["id"]}}),
            (Json{{"code", "not_found"}, {"message", "no such client"}}));
  EXPECT_EQ(refused("mcp_client_config", {{"id", "nobody"}}),
            (Json{{"code", "not_found"}, {"message", "no such client"}}));
  EXPECT_EQ(refused("mcp_client_config", {{"id", lost["client"]["id"]}}),
            (Json{{"code", "not_found"}, {"message", "this client's token is not on this computer"}}));
  // A store that cannot answer is the store's failure, not a missing token.
  store_->fail_with("the credential store refused access: the collection is locked");
  // Kept is live and has its entry, so the only thing that can go wrong here is the store itself.
  EXPECT_EQ(
      refused("mcp_client_config", {{"id", kept["client"]["id"]}}),
      (Json{{"code", "key_store"}, {"message", "the credential store refused access: the collection is locked"}}));
  // The removed client is still listed, after the live ones.
  Json listed = ok_json("mcp_clients", Json::object());
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[2]["id"], gone["client"]["id"]);
}

TEST_F(McpCommands, RemovingTwiceKeepsTheFirstTimeAndDeletesTheEntryEachTime) {
  Json added = ok_json("mcp_client_add", {{"name", "Desk helper"}});
  const std::string id = added["client"]["id"];
  // Proposals are switched on first, so that may_propose false in the removal's answer shows that
  // removing a client takes the permission away.
  ASSERT_TRUE(ok_json("mcp_client_allow_proposals", {{"id", id}, {"allowed", true}})["may_propose"]);
  Json removed = ok_json("mcp_client_remove", {{"id", id}});
  EXPECT_EQ(removed, (Json{{"id", id},
                           {"name", "Desk helper"},
                           {"created_at", 50000},
                           {"revoked_at", 50000},
                           {"may_propose", false},
                           {"contexts", Json::array()}}));
  EXPECT_FALSE(store_->entry("mcp-client:" + id));
  // Plants an entry for the removed client, as if an earlier deletion had failed; the second
  // removal has to clear it.
  store_->put("mcp-client:" + id, "left behind");
  // The clock moves on, so a second removal that wrote a new time would answer 60000 and not
  // 50000.
  vault_.shared->clock_override = 60'000;
  EXPECT_EQ(ok_json("mcp_client_remove", {{"id", id}})["revoked_at"], 50000);
  EXPECT_FALSE(store_->entry("mcp-client:" + id));
  // A store that fails to delete does not fail the removal.
  store_->fail_with("the credential store failed");
  EXPECT_EQ(ok_json("mcp_client_remove", {{"id", id}})["revoked_at"], 50000);
  EXPECT_EQ(refused("mcp_client_allow_proposals", {{"id", id}, {"allowed", true}}),
            (Json{{"code", "invalid"}, {"message", "invalid input: this client was removed"}}));
  EXPECT_EQ(refused("mcp_client_remove", {{"id", "nobody"}}),
            (Json{{"code", "not_found"}, {"message", "not found: client nobody"}}));
}

TEST_F(McpCommands, IncludeAndExcludeAnswerTheClient) {
  Json added = ok_json("mcp_client_add", {{"name", "Desk helper"}});
  const Json ids = {{"client_id", added["client"]["id"]}, {"context_id", "c1"}};
  // An excluded context stays in the client's list; only its `excluded` flag changes between the
  // two calls.
  Json one = {{"context_id", "c1"}, {"context_title", "Plan"}, {"ai_enabled", true}, {"excluded", true}};
  EXPECT_EQ(ok_json("mcp_context_exclude", ids)["contexts"], Json::array({one}));
  one["excluded"] = false;
  EXPECT_EQ(ok_json("mcp_context_include", ids)["contexts"], Json::array({one}));
  EXPECT_EQ(refused("mcp_context_exclude", {{"client_id", added["client"]["id"]}, {"context_id", "c-none"}}),
            (Json{{"code", "not_found"}, {"message", "not found: context c-none"}}));
}

TEST_F(McpCommands, TheAccessLogLimitIsBounded) {
  // Makes 1200 rows, more than the cap of 1000, so the cap itself can be seen. Row i has the id
  // 'l' followed by i and the time i, so l1200 is the newest.
  std::string rows =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
      "INSERT INTO ai_client_access_log(id, client_id, tool, at) SELECT 'l' || i, 'k', 'search', i FROM n";
  must_exec(vault_.shared->writer, rows);
  struct Case {
    Json args;
    size_t entries;
  };
  // Null arguments count as absent, limits below 1 become 1, and 5000 is cut to 1000. A client
  // with no rows gives an empty log, not an error.
  const Case cases[] = {
      {Json::object(), 200},
      {{{"limit", nullptr}, {"client_id", nullptr}}, 200},
      {{{"limit", 0}}, 1},
      {{{"limit", -5}}, 1},
      {{{"limit", 5}}, 5},
      {{{"limit", 5000}}, 1000},
      {{{"limit", 5}, {"client_id", "k"}}, 5},
      {{{"client_id", "other"}}, 0},
  };
  for (const auto& c : cases) {
    Json log = ok_json("mcp_access_log", c.args);
    EXPECT_EQ(log.size(), c.entries) << c.args.dump();
    // The newest entry leads at any limit, so a short log drops the oldest rows.
    if (!log.empty()) EXPECT_EQ(log[0]["id"], "l1200") << c.args.dump();
  }
  Json entry = ok_json("mcp_access_log", {{"limit", 1}})[0];
  std::vector<std::string> keys;
  // Parsed a second time into the ordered type, because the key order is part of what is checked
  // here.
  const OrderedJson ordered = OrderedJson::parse(ok("mcp_access_log", R"({"limit": 1})"));
  for (const auto& [key, value] : ordered[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "client_id", "client_name", "tool", "subjects", "outcome", "at"}));
  // The rows name a client 'k' that was never registered, so the name comes back as an empty text
  // and the entry is still listed.
  EXPECT_EQ(entry["client_name"], "");
  EXPECT_EQ(entry["subjects"], Json::array());
  // A fraction is refused and not rounded to a whole limit.
  EXPECT_EQ(dump(call("mcp_access_log", R"({"limit": 1.5})")),
            "invalid args `limit` for command `mcp_access_log`: invalid type, expected a signed 64-bit integer");
  EXPECT_FALSE(call("mcp_access_log", R"({"client_id": 7})").ok);
}

TEST_F(McpCommands, EveryCommandIsRefusedOutsideTheMainWindowAndBeforeSetup) {
  const char* names[] = {"mcp_clients",
                         "mcp_client_add",
                         "mcp_client_config",
                         "mcp_client_remove",
                         "mcp_client_allow_proposals",
                         "mcp_context_include",
                         "mcp_context_exclude",
                         "mcp_access_log"};
  auto bare = std::make_shared<ManagedStates>();
  // This one has the vault but no local API setup, and the commands still refuse: they need both.
  bare->manage(states_->app_state());
  for (const char* name : names) {
    const CommandBody* body = table_.find(name);
    ASSERT_NE(body, nullptr) << name;
    // The window comes first, before any argument is read.
    auto other = run_command(*body, CommandCall{name, Json::object(), "capture", states_});
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(dump(other), R"({"code":"mcp_not_here","message":"AI clients can only be managed from the main window"})")
        << name;
    // The arguments are empty here too, so the text shows that the states are checked before a
    // missing `name` or `id` is noticed.
    auto early = run_command(*body, CommandCall{name, Json::object(), "main", bare});
    EXPECT_EQ(dump(early), "the vault is not open") << name;
  }
}

// Runs all eight commands once with success, then looks for a change in both places it could show:
// the sink's count and the change_log table.
TEST_F(McpCommands, NoneRecordsAChange) {
  Json added = ok_json("mcp_client_add", {{"name", "Desk helper"}});
  const Json id = {{"id", added["client"]["id"]}};
  const Json ids = {{"client_id", added["client"]["id"]}, {"context_id", "c1"}};
  ok_json("mcp_client_config", id);
  ok_json("mcp_client_allow_proposals", {{"id", added["client"]["id"]}, {"allowed", true}});
  ok_json("mcp_context_exclude", ids);
  ok_json("mcp_context_include", ids);
  ok_json("mcp_clients", Json::object());
  ok_json("mcp_access_log", Json::object());
  // Removal comes last because a removed client is refused by the configuration and proposal
  // commands above.
  ok_json("mcp_client_remove", id);
  EXPECT_EQ(batches_, 0);
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0);
}

}  // namespace
}  // namespace mor::app
