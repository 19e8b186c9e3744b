/*
 * Runs the capture commands through the command table with JSON text, over a small vault of one
 * context and three captures. One test sends malformed arguments and compares the exact refusal
 * texts. The other follows the captures from rewording to deletion, and each of its steps starts
 * from what the earlier ones left, so the steps cannot be reordered or dropped on their own.
 */
#include <gtest/gtest.h>

#include "app/commands/command_table_test.h"
#include "core/testing/fixture_db.h"

namespace mor::app {
namespace {

using testing::must_exec;

// The Inbox commands through the table, as the pages send them.
class CaptureCommands : public CommandTableTest {
 protected:
  void SetUp() override {
    CommandTableTest::SetUp();
    // A fixed clock gives the step change below a known done_at.
    vault_.shared->clock_override = 50'000;
    // The rows go in directly, not through commands, and the first test relies on the change log
    // still being empty afterwards. Here a1 is a subtask of a, while b stands alone; later counts
    // depend on that.
    must_exec(vault_.shared->writer, R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'Garden', 1, 1, 1);
      INSERT INTO captures(id, raw_text, created_at, updated_at, position, parent_id) VALUES
        ('a', 'weed the beds', 1, 1, 1, NULL), ('a1', 'buy gloves', 2, 1, 2, 'a'), ('b', 'call the shop', 3, 1, 3, NULL);
    )");
  }
  // The Inbox's wording in list order.
  std::string inbox() {
    Json list = Json::parse(ok("capture_list", R"({"filter": {"state": "inbox", "limit": -1}})"));
    // Stays empty when nothing is listed, so comparing with "" checks for an empty Inbox.
    std::string out;
    for (const Json& item : list) out += (out.empty() ? "" : ", ") + item["capture"]["text"].get<std::string>();
    return out;
  }
};

TEST_F(CaptureCommands, ArgumentsAreReadBeforeAnyWork) {
  struct Case {
    std::string name;
    const char* args;
    std::string text;
  };
  const Case cases[] = {
      {"capture_list", R"({"filter": {"state": "archived"}})",
       "invalid args `filter` for command `capture_list`: invalid type for field `state`, expected one of inbox, "
       "filed, dismissed"},
      {"capture_list", R"({"filter": {"limit": 1.5}})",
       "invalid args `filter` for command `capture_list`: invalid type for field `limit`, expected a signed 64-bit "
       "integer"},
      {"capture_update", R"({"id": "a", "patch": {"step": "started"}})",
       "invalid args `patch` for command `capture_update`: invalid type for field `step`, expected one of "
       "not_started, in_progress, done"},
      {"capture_update_many", R"({"ids": "a", "patch": {}})",
       "invalid args `ids` for command `capture_update_many`: invalid type, expected a sequence"},
      {"capture_move", R"({"mv": {"ids": ["a"]}})",
       "invalid args `mv` for command `capture_move`: missing field `place`"},
      {"capture_move", R"({"mv": {"ids": ["a"], "place": "below"}})",
       "invalid args `mv` for command `capture_move`: invalid type for field `place`, expected one of before, "
       "after, inside"},
      {"capture_use_wording", R"({"id": "a", "original": "yes"})",
       "invalid args `original` for command `capture_use_wording`: invalid type, expected a boolean"},
      {"capture_dismiss", R"({})",
       "invalid args `ids` for command `capture_dismiss`: command capture_dismiss missing required key ids"},
  };
  for (const auto& c : cases) {
    auto reply = call(c.name, c.args);
    EXPECT_FALSE(reply.ok) << c.args;
    // Argument refusals are plain text, while refusals from the operations, checked in the next
    // test, are objects with a code and a message.
    EXPECT_EQ(dump(reply), c.text);
  }
  // Shows that none of the refused calls got as far as logging a change.
  EXPECT_EQ(testing::query_int(vault_.shared->writer, "SELECT count(*) FROM change_log"), 0);
}

TEST_F(CaptureCommands, AnInboxDayFromRewordingToFiling) {
  EXPECT_EQ(inbox(), "weed the beds, buy gloves, call the shop");
  // An unknown key of a record is ignored; a missing filter state lists every state.
  EXPECT_EQ(Json::parse(ok("capture_list", R"({"filter": {"colour": "red"}})")).size(), 3u);

  // The spaces around the new text are trimmed before it is stored.
  Json edited = Json::parse(ok("capture_edit", R"({"id": "b", "text": " call the garden shop ", "expected": null})"));
  EXPECT_EQ(edited["text"], "call the garden shop");
  EXPECT_EQ(edited["edited_text"], "call the garden shop");
  EXPECT_EQ(Json::parse(ok("capture_use_wording", R"({"id": "b", "original": true})"))["text"], "call the shop");
  EXPECT_EQ(ok("capture_update_many", R"({"ids": ["a", "b"], "patch": {"priority": true}})"), "2");
  Json stepped = Json::parse(ok("capture_update", R"({"id": "a1", "patch": {"step": "done", "priority": null}})"));
  EXPECT_EQ(stepped["done_at"], 50000);

  EXPECT_EQ(ok("capture_move", R"({"mv": {"ids": ["b"], "target_id": "a", "place": "before"}})"), "1");
  EXPECT_EQ(inbox(), "call the shop, weed the beds, buy gloves");
  // The same move again changes nothing, since b already stands before a, and the unknown key x is
  // ignored.
  EXPECT_EQ(ok("capture_move", R"({"mv": {"ids": ["b"], "target_id": "a", "place": "before", "x": 1}})"), "0");

  // Only a is named, but a1 goes with it, so the count is 2 and b alone stays in the Inbox.
  EXPECT_EQ(ok("capture_dismiss", R"({"ids": ["a"]})"), "2");
  EXPECT_EQ(inbox(), "call the shop");
  EXPECT_EQ(ok("capture_restore", R"({"ids": ["a"]})"), "2");

  // Refused because a1 is still under a; b, which has no subtasks, is accepted next.
  auto refused = call("capture_start_context", R"({"capture_id": "a"})");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(dump(refused), R"({"code":"invalid","message":"invalid input: this task has subtasks, so it cannot be filed. Move them )"
                           R"(elsewhere or archive them first"})");
  Json context = Json::parse(ok("capture_start_context", R"({"capture_id": "b", "title": null, "parent_id": null})"));
  EXPECT_EQ(context["title"], "call the shop");
  // Pins the number of fields in the reply, so adding one to the context's JSON means changing
  // this number.
  EXPECT_EQ(context.size(), 16u);
  EXPECT_EQ(inbox(), "weed the beds, buy gloves");

  // A task of its own is filed as a thought of the context, which the reply is.
  Json entry = Json::parse(ok("capture_file", R"({"capture_id": "a1", "context_id": "c1", "kind": "action"})"));
  EXPECT_EQ(entry["body"], "buy gloves");
  EXPECT_EQ(entry["kind"], "action");
  EXPECT_EQ(entry.size(), 18u);
  EXPECT_EQ(inbox(), "weed the beds");

  // By now only a is in the Inbox, yet all three are deleted: b and a1 still exist as captures
  // after being turned into a context and a thought.
  EXPECT_EQ(ok("capture_delete", R"({"ids": ["a", "b", "a1"]})"), "3");
  EXPECT_EQ(inbox(), "");
  auto gone = call("capture_edit", R"({"id": "a", "text": "again"})");
  EXPECT_EQ(dump(gone), R"({"code":"not_found","message":"not found: capture a"})");
}

}  // namespace
}  // namespace mor::app
