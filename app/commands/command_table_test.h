// A vault behind the real command table, for running commands on the test's own thread.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/commands/dispatcher.h"
#include "app/state/app_state.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"

namespace mor::app {

class CommandTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto state = std::make_shared<AppState>();
    auto vault = open_vault(dir_ / "vault", "dev");
    ASSERT_TRUE(vault) << vault.error().display();
    state->vault = std::move(*vault);
    vault_ = state->vault;
    states_->manage(state);
  }

  // Runs `name` from the main window; an unknown name fails the test.
  CommandReply call(const std::string& name, const char* args) {
    const CommandBody* body = table_.find(name);
    EXPECT_NE(body, nullptr) << name;
    if (!body) return {false, OrderedJson("no such command")};
    CommandCall c{name, Json::parse(args), "main", states_};
    return run_command(*body, c);
  }
  // The answer's text; fails the test when the call was rejected.
  std::string ok(const std::string& name, const char* args) {
    auto reply = call(name, args);
    EXPECT_TRUE(reply.ok) << name << " " << args << ": " << dump(reply);
    return dump(reply);
  }
  static std::string dump(const CommandReply& r) {
    const auto& v = std::get<OrderedJson>(r.value);
    return v.is_string() ? v.get<std::string>() : v.dump();
  }

  mor::testing::TempDir dir_;
  Vault vault_;
  std::shared_ptr<ManagedStates> states_ = std::make_shared<ManagedStates>();
  CommandTable table_ = build_command_table();
};

}  // namespace mor::app
