#include <gtest/gtest.h>

#include "app/commands/command_table_test.h"
#include "core/base/clock.h"

namespace mor::app {
namespace {

class WorkCommands : public CommandTableTest {};

TEST_F(WorkCommands, ArgumentsAreRefusedBeforeAnyWork) {
  struct Case {
    std::string name;
    const char* args;
    std::string text;
  };
  const Case cases[] = {
      {"work_start", R"({"mode": "focus"})",
       "invalid args `mode` for command `work_start`: invalid type, expected one of deep, shallow"},
      {"work_start", R"({})", "invalid args `mode` for command `work_start`: command work_start missing required key mode"},
      {"work_totals", R"({"bounds": [1, 2.5]})",
       "invalid args `bounds` for command `work_totals`: invalid type, expected a signed 64-bit integer"},
      {"work_totals", R"({"bounds": 3})", "invalid args `bounds` for command `work_totals`: invalid type, expected a sequence"},
  };
  for (const Case& c : cases) {
    auto reply = call(c.name, c.args);
    EXPECT_FALSE(reply.ok) << c.name;
    EXPECT_EQ(dump(reply), c.text);
  }
  EXPECT_EQ(testing::query_int(vault_.shared->writer, "SELECT count(*) FROM work_sessions"), 0);
}

TEST_F(WorkCommands, EachActionRepliesTheStatusAsCommitted) {
  EXPECT_EQ(ok("work_status", "{}"), R"({"current":null,"last":null})");
  const int64_t before = now_ms();
  auto started = Json::parse(ok("work_start", R"({"mode": "deep"})"));
  EXPECT_EQ(started["current"]["state"], "running");
  EXPECT_EQ(started["current"]["mode"], "deep");
  EXPECT_GE(started["current"]["started_at"].get<int64_t>(), before) << "the system clock, not an override";
  EXPECT_EQ(Json::parse(ok("work_pause", "{}"))["current"]["state"], "paused");
  EXPECT_EQ(Json::parse(ok("work_resume", "{}"))["current"]["state"], "running");
  auto stopped = Json::parse(ok("work_stop", "{}"));
  EXPECT_TRUE(stopped["current"].is_null());
  EXPECT_EQ(stopped["last"]["stop_reason"], "stopped");
  auto totals = Json::parse(ok("work_totals", R"({"bounds": [0, 4000000000000]})"));
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_EQ(totals[0].size(), 4u);
  EXPECT_EQ(totals[0]["shallow_ms"], 0);
  EXPECT_EQ(totals[0]["deep_ms"], stopped["last"]["duration_ms"]);
  auto refused = call("work_totals", R"({"bounds": [5]})");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(dump(refused), R"({"code":"invalid","message":"invalid input: the bounds of the days must be increasing, at least two and at most 401"})");
}

TEST_F(WorkCommands, AClosingVaultRefusesTheActions) {
  close_vault(*vault_.shared);
  auto reply = call("work_start", R"({"mode": "shallow"})");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(dump(reply), R"({"code":"invalid","message":"invalid input: Moraine is closing and is not saving anything new"})");
}

}  // namespace
}  // namespace mor::app
