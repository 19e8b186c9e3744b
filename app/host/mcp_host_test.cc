// The AI-client commands through a real moraine-host whose key store is a
// private gnome-keyring (run by ai/testing/with_test_keyring.sh): the tokens
// land in the store of the data folder's test service, and a locked store is
// the store's failure, never a missing token.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ai/keys/secret_service_key_store.h"
#include "ai/testing/locked_collection.h"
#include "app/host/host_process.h"
#include "app/host/host_replies.h"
#include "app/settings/app_folders.h"
#include "app/setup/key_service_name.h"
#include "core/testing/temp_dir.h"

namespace mor::app {
namespace {

// An unset variable reads as an empty string, since building a std::string from a null pointer is
// undefined.
std::string env_text(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read before any thread starts
  return value ? value : "";
}

// The host process and store_ work on the same keyring under the same service name. A test can
// therefore have the host write a token and then read or delete it directly, behind the host's
// back.
class McpThroughTheHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only ever the private bus the wrapper made, never the user's.
    ASSERT_EQ(env_text("MOR_TEST_KEYRING_INSIDE"), "1") << "run through ai/testing/with_test_keyring.sh";
    std::filesystem::create_directories(data_);
    // The host gets the wrapper's bus address and runtime folder, so its key store calls reach the
    // same private keyring as store_. HOME points into the temporary folder.
    host_ = std::make_unique<testing::HostSession>(
        std::vector<std::string>{"--data-dir", data_.string()},
        std::vector<std::string>{"HOME=" + (dir_ / "home").string(),
                                 "DBUS_SESSION_BUS_ADDRESS=" + env_text("DBUS_SESSION_BUS_ADDRESS"),
                                 "XDG_RUNTIME_DIR=" + env_text("XDG_RUNTIME_DIR")});
    ASSERT_TRUE(host_->started());
  }
  void TearDown() override { EXPECT_EQ(host_->finish(), 0) << host_->errors(); }

  Json ok(const std::string& cmd, const Json& args) { return testing::value_of(host_->call(cmd, args), cmd, *host_); }
  Json error(const std::string& cmd, const Json& args) { return testing::refusal_of(host_->call(cmd, args), cmd); }
  // An absent token is a plain nullopt. A store that fails also gives nullopt, but fails the test
  // as well, so the two cannot be confused.
  std::optional<std::string> stored(const std::string& client_id) {
    auto entry = store_.get_credential("mcp-client:" + client_id);
    EXPECT_TRUE(entry) << entry.error();
    if (!entry || !*entry) return std::nullopt;
    return std::string((*entry)->view());
  }

  // Members are built in the order they are declared: data_ needs dir_, and the service name of
  // store_ is derived from data_. Reordering them would read a member before it exists.
  mor::testing::TempDir dir_;
  std::filesystem::path data_ = dir_ / "data";
  ai::SecretServiceKeyStore store_{test_key_service_name(resolve_data_folder(data_))};
  std::unique_ptr<testing::HostSession> host_;
};

TEST_F(McpThroughTheHost, TheTokenIsKeptInTheDataFoldersStoreAndShownAgain) {
  Json added = ok("mcp_client_add", {{"name", "Desk helper"}});
  const std::string id = added["client"]["id"];
  EXPECT_EQ(stored(id), added["token"].get<std::string>());
  // The relay is looked for beside the host, where the build puts mor-mcp.
  EXPECT_EQ(added["command_found"], true);
  EXPECT_TRUE(added["command"].get<std::string>().ends_with("/mor-mcp"));
  Json shown = ok("mcp_client_config", {{"id", id}});
  EXPECT_EQ(shown["token"], added["token"]);

  // Deleted outside the program: the token is not on this computer.
  ASSERT_EQ(store_.delete_credential("mcp-client:" + id), true);
  // The client is still known here and just its token is gone, so the message differs from the "no
  // such client" given for a removed client below.
  EXPECT_EQ(error("mcp_client_config", {{"id", id}}),
            (Json{{"code", "not_found"}, {"message", "this client's token is not on this computer"}}));

  // The name is used a second time on purpose: clients are told apart by id, so an equal name is
  // accepted.
  Json other = ok("mcp_client_add", {{"name", "Desk helper"}});
  ok("mcp_client_remove", {{"id", other["client"]["id"]}});
  // Removing the client also deletes its token from the store, which is read directly here instead
  // of through the host.
  EXPECT_EQ(stored(other["client"]["id"]), std::nullopt);
  EXPECT_EQ(error("mcp_client_config", {{"id", other["client"]["id"]}}),
            (Json{{"code", "not_found"}, {"message", "no such client"}}));
}

TEST_F(McpThroughTheHost, ALockedStoreIsTheStoresFailure) {
  Json added = ok("mcp_client_add", {{"name", "Desk helper"}});
  const std::string id = added["client"]["id"];
  {
    // The lock lasts until the end of this block. The same config request is refused inside it and
    // answered after it.
    ai::testing::LockedDefaultCollection locked;
    EXPECT_EQ(error("mcp_client_config", {{"id", id}}),
              (Json{{"code", "key_store"},
                    {"message", "the credential store refused access: the keyring that holds it is locked"}}));
    // Adding writes a client before its token is known to be kept, so this refusal still leaves a
    // row behind, checked after the block.
    Json refused = error("mcp_client_add", {{"name", "Second app"}});
    EXPECT_EQ(refused, (Json{{"code", "key_store"},
                             {"message",
                              "the token could not be kept: the credential store refused access: the "
                              "default keyring is locked"}}));
  }
  // The client whose token could not be kept stays, removed.
  Json listed = ok("mcp_clients", Json::object());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["id"], id);
  EXPECT_EQ(listed[1]["name"], "Second app");
  EXPECT_FALSE(listed[1]["revoked_at"].is_null());
  // The token itself was untouched by the lock: once the keyring is open again the first client's
  // config shows the same one.
  EXPECT_EQ(ok("mcp_client_config", {{"id", id}})["token"], added["token"]);
}

TEST_F(McpThroughTheHost, EveryCommandRefusesTheCaptureWindowAndNoneAnnouncesAChange) {
  Json added = ok("mcp_client_add", {{"name", "Desk helper"}});
  const std::string id = added["client"]["id"];
  Json context = ok("context_create", {{"input", {{"title", "Plan"}}}});
  // Creating the context may announce changes, so earlier events are dropped and the check at the
  // end sees just those of the calls below.
  host_->take_events();
  // The table is run twice, first refused from the capture window and then accepted from the main
  // one. The removal stands last because the calls before it need the client to exist.
  const std::pair<const char*, Json> calls[] = {
      {"mcp_clients", Json::object()},
      {"mcp_client_add", {{"name", "Other"}}},
      {"mcp_client_config", {{"id", id}}},
      {"mcp_client_allow_proposals", {{"id", id}, {"allowed", true}}},
      {"mcp_context_exclude", {{"client_id", id}, {"context_id", context["id"]}}},
      {"mcp_context_include", {{"client_id", id}, {"context_id", context["id"]}}},
      {"mcp_access_log", {{"client_id", id}}},
      {"mcp_client_remove", {{"id", id}}},
  };
  int next = 1000;
  for (const auto& [cmd, args] : calls) {
    Json line = {{"id", next}, {"cmd", cmd}, {"args", args}, {"window", "capture"}};
    // The line was built with the current id before next++ passes the same number on, so the id
    // sent and the id waited for agree.
    Json reply = host_->call_line(line.dump(), next++);
    EXPECT_EQ(reply["error"],
              (Json{{"code", "mcp_not_here"}, {"message", "AI clients can only be managed from the main window"}}))
        << cmd;
  }
  for (const auto& [cmd, args] : calls) ok(cmd, args);
  // The two are "Desk helper", removed but still listed, and "Other" from the accepted run. A
  // third would mean that the refused mcp_client_add had taken effect after all.
  EXPECT_EQ(ok("mcp_clients", Json::object()).size(), 2u);
  for (const Json& event : host_->take_events()) EXPECT_NE(event["event"], "mor://changed") << event.dump();
}

}  // namespace
}  // namespace mor::app
