// The AI settings commands on the test's thread, with a gateway holding a
// running request: removing a connection or its key stops the connection's
// runs first, also when the credential store then refuses and the
// connection stays.
#include <gtest/gtest.h>

#include "ai/destinations/build_destination.h"
#include "ai/gateway/gateway.h"
#include "ai/keys/stored_key.h"
#include "ai/testing/memory_key_store.h"
#include "app/commands/command_table_test.h"

namespace mor::app {
namespace {

// Sets up two connections, a stored key for the first and a gateway that both the test and the
// commands reach. The second connection is the control: nothing done to c1 may touch it.
class AiCommands : public CommandTableTest {
 protected:
  void SetUp() override {
    CommandTableTest::SetUp();
    auto state = states_->app_state();
    state->settings_path = dir_ / "config" / "device.json";
    state->settings.ai.connections = {{"c1", "lm_studio", "LM Studio", "http://localhost:1234/v1"},
                                      {"c2", "lm_studio", "Other", "http://localhost:4321/v1"}};
    // The test keeps its own pointer to the store, so it can make the store fail and look inside
    // it later.
    gateway_->key_store = store_;
    store_->put(ai::key_account("c1"), ai::stored_key_text("http://localhost:1234", "lm-key-1", false).view());
    states_->manage_gateway(gateway_);
  }
  // A run of each connection, as the gateway registers one.
  std::vector<ai::CancelReceiver> runs_of_both() {
    std::vector<ai::CancelReceiver> receivers;
    // Runs are added under the registry's own lock, like the clearing at the end of each row.
    std::lock_guard lock(gateway_->registry_mutex);
    for (const char* id : {"c1", "c2"}) {
      ai::CancelChannel channel = ai::make_cancel_channel();
      // Both runs get the same address, so the connection id is what tells them apart.
      auto to = ai::build_destination(id, "lm_studio", "http://localhost:1234/v1");
      gateway_->runs.emplace(std::string("g-") + id, ai::RunEntry{*to, channel.sender});
      // The order of the ids is the order of the receivers: index 0 belongs to c1 and index 1 to
      // c2.
      receivers.push_back(channel.receiver);
    }
    return receivers;
  }
  size_t connections() { return states_->app_state()->settings.ai.connections.size(); }

  std::shared_ptr<ai::Gateway> gateway_ = std::make_shared<ai::Gateway>();
  std::shared_ptr<ai::testing::MemoryKeyStore> store_ = std::make_shared<ai::testing::MemoryKeyStore>();
};

TEST_F(AiCommands, RemovingAConnectionOrItsKeyStopsItsRunsFirst) {
  struct Row {
    const char* cmd;
    const char* args;
    const char* reason;
    bool store_fails;
    size_t connections_after;
  };
  // The rows share one fixture and build on each other, so their order matters. The only delete
  // that succeeds comes last, because every earlier row needs c1 to exist; until then both
  // connections remain.
  const Row rows[] = {
      {"ai_key_remove", R"({"connection_id": "c1"})", "key_removed", false, 2},
      {"ai_key_remove", R"({"connection_id": "c1"})", "key_removed", true, 2},
      {"ai_connection_delete", R"({"id": "c1"})", "connection_removed", true, 2},
      {"ai_connection_delete", R"({"id": "c1"})", "connection_removed", false, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.cmd) + (row.store_fails ? " with the store failing" : ""));
    auto receivers = runs_of_both();
    // Set on every row, so a failure asked for by one row does not carry over to the next.
    store_->fail_with(row.store_fails ? std::optional<std::string>("the store is away") : std::nullopt);
    auto reply = call(row.cmd, row.args);
    EXPECT_EQ(reply.ok, !row.store_fails) << dump(reply);
    if (row.store_fails) {
      EXPECT_EQ(dump(reply), R"({"code":"ai_key_store","message":"the store is away"})");
    }
    // Checked in the failing rows too: the run has its reason although the command was refused,
    // which shows that stopping does not depend on the store.
    EXPECT_EQ(receivers[0].reason(), row.reason);
    // No reason means that the run of c2 was not cancelled.
    EXPECT_EQ(receivers[1].reason(), std::nullopt);
    EXPECT_EQ(connections(), row.connections_after);
    std::lock_guard lock(gateway_->registry_mutex);
    // Empties the registry, so the next row can register fresh runs under the same names, g-c1 and
    // g-c2.
    gateway_->runs.clear();
  }
  store_->fail_with(std::nullopt);
  // After the last row neither the key nor the connection is left, and asking again to remove the
  // key is refused.
  EXPECT_EQ(store_->entry(ai::key_account("c1")), std::nullopt);
  EXPECT_EQ(call("ai_key_remove", R"({"connection_id": "c1"})").ok, false) << "the connection is gone";
}

TEST_F(AiCommands, WithoutTheGatewayTheCommandsWaitForTheVault) {
  // Takes away the gateway that SetUp registered while the application state stays, so the refusal
  // comes from the missing gateway. The answer is bare text, not an object with a code.
  states_->manage_gateway(nullptr);
  EXPECT_EQ(dump(call("ai_settings_get", "{}")), "the vault is not open");
}

}  // namespace
}  // namespace mor::app
