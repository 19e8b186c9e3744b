/*
 * Sends stream queries as JSON text through the command table and compares what comes back, either
 * as a short summary of ids or as exact text. One small context serves all the tests: a question
 * with a thought under it, and a later thought that stands alone. The good calls cover both forms
 * of a query and its filter, and the refused calls pin the full wording of each message.
 */
#include <gtest/gtest.h>

#include "app/commands/command_table_test.h"
#include "core/testing/fixture_db.h"

namespace mor::app {
namespace {

using testing::must_exec;

// The stream reads through the table, as the pages send them.
class StreamCommands : public CommandTableTest {
 protected:
  // There are two roots, `q` at 10 and `u` at 30, and `t` hangs under `q`. A limit of 1 therefore
  // gives either "u" alone or "q t" together, which shows that a page counts roots and brings
  // their threads along.
  void SetUp() override {
    CommandTableTest::SetUp();
    must_exec(vault_.shared->writer, R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'Garden', 1, 1, 1);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, parent_id) VALUES
        ('q', 'c1', 'question', 'which seeds?', 10, 10, NULL), ('t', 'c1', 'thought', 'beans', 20, 20, 'q'),
        ('u', 'c1', 'thought', 'later', 30, 30, NULL);
    )");
  }
  // Sums a page up as its ids in reply order and then "older" or "-", so "u older" is a page with
  // `u` on it and more before it.
  std::string ids(const char* args) {
    Json page = Json::parse(ok("stream_page", args));
    std::string out;
    for (const Json& e : page["entries"]) out += e["id"].get<std::string>() + " ";
    return out + (page["older"].get<bool>() ? "older" : "-");
  }
};

// The object with limit 1 gets the newest root. The list sets `oldest` and `limit` by position and
// gets the other end, where nothing is older. An open question brings its thread, so `t` is there
// although it is no question.
TEST_F(StreamCommands, AQueryReadsAsAnObjectOrAList) {
  EXPECT_EQ(ids(R"({"query": {"context_id": "c1", "limit": 1}})"), "u older");
  EXPECT_EQ(ids(R"({"query": ["c1", null, null, null, null, true, 1]})"), "q t -");
  EXPECT_EQ(ids(R"({"query": {"context_id": "c1", "filter": {"questions": {"open": null}}}})"), "q t -");
  EXPECT_EQ(ids(R"({"query": {"context_id": "c1", "filter": ["open"]}})"), "q t -");
  EXPECT_EQ(ids(R"({"query": {"context_id": "c1", "filter": null, "colour": 3}})"), "q t u -");
  // This compares raw text, since parsing would hide a change in the order of the keys or in how
  // the reply ends.
  const std::string text = ok("stream_page", R"({"query": {"context_id": "c1", "oldest": true, "limit": 1}})");
  EXPECT_TRUE(text.starts_with(R"({"entries":[{"id":"q","context_id":"c1","kind":"question",)")) << text;
  EXPECT_TRUE(text.ends_with(R"("links":[],"older":false,"newer":true})")) << text;
  EXPECT_EQ(Json::parse(text)["entries"][0].size(), 18u);

  // An unknown id is passed over without an error, so three ids give two threads, and `t` leads to
  // the thread of its root `q`.
  Json threads = Json::parse(ok("entry_threads", R"({"ids": ["t", "nobody", "u"]})"));
  EXPECT_EQ(threads["threads"].size(), 2u);
  EXPECT_EQ(threads["threads"][0]["root_id"], "q");
}

TEST_F(StreamCommands, BadQueriesAreRefusedBeforeAnyRead) {
  struct Case {
    const char* args;
    std::string text;
  };
  const Case cases[] = {
      {R"({"query": {"limit": 3}})", "invalid args `query` for command `stream_page`: missing field `context_id`"},
      {R"({"query": {"context_id": "c1", "filter": {"questions": "closed"}}})",
       "invalid args `query` for command `stream_page`: invalid type for field `filter`, expected a stream filter "
       "(invalid type for field `questions`, expected one of open, in_progress, answered)"},
      {R"({"query": {"context_id": "c1", "filter": {"stray": {"open": null, "considered": null}}}})",
       "invalid args `query` for command `stream_page`: invalid type for field `filter`, expected a stream filter "
       "(invalid type for field `stray`, expected one of open, considered)"},
      {R"({"query": {"context_id": "c1", "filter": {"notebooks": "yes"}}})",
       "invalid args `query` for command `stream_page`: invalid type for field `filter`, expected a stream filter "
       "(invalid type for field `notebooks`, expected a boolean)"},
      {R"({"query": ["c1", null, null, null, null, null, null, null, null, null]})",
       "invalid args `query` for command `stream_page`: invalid length 10, expected at most 9 fields"},
      {R"({"ids": "q"})", "invalid args `ids` for command `entry_threads`: invalid type, expected a sequence"},
  };
  // The command is chosen by looking for "ids" anywhere in the arguments, so a new `stream_page`
  // case must not contain those letters.
  for (const auto& c : cases) {
    const std::string name = std::string(c.args).find("ids") != std::string::npos ? "entry_threads" : "stream_page";
    auto reply = call(name, c.args);
    EXPECT_FALSE(reply.ok) << c.args;
    EXPECT_EQ(dump(reply), c.text);
  }
  // This cursor is a string and so passes the decoding; the refusal comes from the read itself and
  // is an error object, not bare text.
  auto cursor = call("stream_page", R"({"query": {"context_id": "c1", "before": "12:"}})");
  EXPECT_EQ(dump(cursor), R"({"code":"invalid","message":"invalid input: not a position in a stream: 12:"})");
}

}  // namespace
}  // namespace mor::app
