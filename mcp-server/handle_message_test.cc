/*
 * Checks the replies handle_message gives to JSON-RPC lines, and which tokens read_relay_config
 * counts as missing. In the fixture, a test passes one line to answer(), whose lambda takes the
 * place of the relay: it records the tool and arguments in relayed and returns next. A test that
 * wants another relay outcome therefore sets next before it calls answer(). Replies are mostly
 * compared as parsed JSON, where member order does not count, and as raw text where order, spacing
 * or escaping matters.
 */
#include "mcp-server/handle_message.h"

#include <gtest/gtest.h>

#include "mcp-server/texts.h"

namespace mor::mcp {
namespace {

using nlohmann::json;

const RelayConfig kConfigured{true, "/nowhere/mcp.sock", "cl-1", std::string(64, 'a')};

// GoogleTest builds a new fixture for each test, so relayed starts empty and next starts as the
// default answer whatever ran before.
class Messages : public ::testing::Test {
 protected:
  // Gives nullopt when handle_message has no reply. A reply that is not JSON makes json::parse
  // throw, which fails the test.
  std::optional<json> answer(std::string_view line, const RelayConfig& config = kConfigured) {
    auto reply = handle_message(config, line, [this](const RelayConfig&, const std::string& tool, const json& args) {
      // Records a call when handle_message hands it over, so an empty relayed afterwards shows
      // that the line was dealt with before the relay.
      relayed.push_back({tool, args});
      return next;
    });
    if (!reply) return std::nullopt;
    return json::parse(*reply);
  }
  std::vector<std::pair<std::string, json>> relayed;
  // A successful outcome by default; assign std::unexpected to make the relay fail.
  RelayOutcome next = json{{"contexts", json::array()}};
};

TEST_F(Messages, AnswersTheErrorTable) {
  struct Row {
    std::string line;
    json id;
    int code;
    std::string message;
  };
  // The id tells how far the reading got. A line that does not parse gets a null id even where 7
  // stands in its text, and so does JSON that is not an object; once an object is read, its own id
  // comes back. An explicit null id still makes a request with a reply, unlike a missing id. The
  // 600 nested arrays are well formed and are refused for their depth.
  std::vector<Row> rows = {
      {R"({"id":7,"method":"ping")", nullptr, -32700, "parse error"},
      {R"({"id":7,"id":8,"method":"ping"})", nullptr, -32700, "parse error"},
      {std::string(600, '[') + std::string(600, ']'), nullptr, -32700, "parse error"},
      {R"([{"id":1,"method":"ping"}])", nullptr, -32600, "one JSON-RPC message per line, as an object"},
      {"3", nullptr, -32600, "one JSON-RPC message per line, as an object"},
      {R"({"id":1,"method":"resources/list"})", 1, -32601, "method not found"},
      {R"({"id":"a","method":5})", "a", -32601, "method not found"},
      {R"({"id":null})", nullptr, -32601, "method not found"},
      {R"({"id":2,"method":"tools/call","params":{"name":"write_everything"}})", 2, -32602,
       "unknown tool: write_everything"},
      {R"({"id":2,"method":"tools/call","params":{}})", 2, -32602, "unknown tool: "},
      {R"({"id":3,"method":"tools/call","params":{"name":"search","arguments":[1]}})", 3, -32602,
       "arguments must be an object"},
      {R"({"id":4,"method":"prompts/get","params":{"name":"other"}})", 4, -32602, "unknown prompt"},
      {R"({"id":5,"method":"prompts/get","params":{"name":"synthesise_context","arguments":{"context_id":" "}}})", 5,
       -32602, "context_id is required"},
      {R"({"id":6,"method":"prompts/get","params":{"name":"synthesise_context"}})", 6, -32602,
       "context_id is required"},
  };
  for (const auto& row : rows) {
    auto reply = answer(row.line);
    ASSERT_TRUE(reply) << row.line.substr(0, 60);
    // Compares the whole object, so an extra member in the reply fails as well as a wrong one.
    EXPECT_EQ(*reply, (json{{"error", {{"code", row.code}, {"message", row.message}}}, {"id", row.id}, {"jsonrpc", "2.0"}}))
        << row.line.substr(0, 60);
  }
  EXPECT_TRUE(relayed.empty());
}

// The missing id decides, not the method: the last line names a real tool and would be relayed
// with an id, but here it is neither answered nor relayed.
TEST_F(Messages, NotificationsGetNoReplyWhateverTheirMethod) {
  EXPECT_FALSE(answer(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"));
  EXPECT_FALSE(answer(R"({"method":"anything/else"})"));
  EXPECT_FALSE(answer(R"({"method":"tools/call","params":{"name":"search"}})"));
  EXPECT_TRUE(relayed.empty());
}

TEST_F(Messages, InitializeNamesTheAskedVersionWhenKnown) {
  struct Row {
    std::string params;
    std::string version;
  };
  // The first two versions are echoed. An unknown version, a number in place of a string and null
  // params all fall back to 2025-06-18 instead of giving an error.
  for (const auto& row : std::vector<Row>{{R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
                                          {R"({"protocolVersion":"2025-03-26"})", "2025-03-26"},
                                          {R"({"protocolVersion":"2099-01-01"})", "2025-06-18"},
                                          {R"({"protocolVersion":20241105})", "2025-06-18"},
                                          {"null", "2025-06-18"}}) {
    auto reply = answer(R"({"id":1,"method":"initialize","params":)" + row.params + "}");
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["result"]["protocolVersion"], row.version) << row.params;
    EXPECT_EQ((*reply)["result"]["instructions"], kInstructions);
    EXPECT_EQ((*reply)["result"]["serverInfo"], (json{{"name", "moraine"}, {"title", "Moraine"}, {"version", "0.1.0"}}));
    EXPECT_EQ((*reply)["result"]["capabilities"],
              (json{{"prompts", {{"listChanged", false}}}, {"tools", {{"listChanged", false}}}}));
  }
}

TEST_F(Messages, WritesCompactRepliesWithSortedKeysAndTheIdUnchanged) {
  // Calls handle_message directly because answer() would parse the reply and lose its spacing and
  // order. Sorting reaches into the id too: {"b":1,"a":[null]} comes back with a before b, equal
  // in value.
  auto reply = handle_message(kConfigured, R"({"method":"ping","jsonrpc":"2.0","id":{"b":1,"a":[null]}})");
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, R"({"id":{"a":[null],"b":1},"jsonrpc":"2.0","result":{}})");
}

TEST_F(Messages, RelaysAToolCallAndShowsItsAnswerAfterThePreface) {
  // The keys are given as b, a and the text holds non-ASCII letters, so the expected text below
  // shows both the sorting and the unescaped output.
  next = json{{"b", "Grüße"}, {"a", 1}};
  auto reply = answer(R"({"id":9,"method":"tools/call","params":{"name":"list_contexts","arguments":null}})");
  ASSERT_EQ(relayed.size(), 1u);
  // Null arguments reach the relay as an empty object, so the relay gets an object here as it does
  // when arguments are given.
  EXPECT_EQ(relayed[0], (std::pair<std::string, json>{"list_contexts", json::object()}));
  // The answer appears twice: as text, indented by two spaces after the preface and a blank line,
  // and as the unchanged value in structuredContent.
  EXPECT_EQ((*reply)["result"],
            (json{{"content", json::array({{{"type", "text"},
                                            {"text", std::string(kPreface) + "\n\n{\n  \"a\": 1,\n  \"b\": \"Grüße\"\n}"}}})},
                  {"isError", false},
                  {"structuredContent", next.value()}}));
  auto raw = handle_message(kConfigured, R"({"id":9,"method":"tools/call","params":{"name":"search","arguments":{"query":"é"}}})",
                            [](const RelayConfig&, const std::string&, const json&) -> RelayOutcome { return json("ü"); });
  EXPECT_NE(raw->find("ü"), std::string::npos) << "non-ASCII is never escaped";
}

TEST_F(Messages, AFailedCallIsAResultMarkedAsAnError) {
  // A relay failure becomes a result with isError true, not a JSON-RPC error. Its text stands
  // without the preface, and there is no structuredContent.
  next = std::unexpected(RelayError{NotRunning{}});
  auto reply = answer(R"({"id":9,"method":"tools/call","params":{"name":"search","arguments":{"query":"x"}}})");
  EXPECT_EQ((*reply)["result"], (json{{"content", json::array({{{"type", "text"},
                                                                {"text", "Moraine is not running. Open it, then try again."}}})},
                                      {"isError", true}}));
  EXPECT_EQ(relayed[0].second, (json{{"query", "x"}}));
}

TEST_F(Messages, ListsAndGivesThePrompt) {
  auto listed = answer(R"({"id":1,"method":"prompts/list"})");
  // The expected JSON is built by joining strings, so kPromptDescription must hold no character
  // that needs escaping in JSON.
  EXPECT_EQ((*listed)["result"]["prompts"],
            json::parse(R"([{"arguments":[{"description":"The context's id (list_contexts).","name":"context_id",
              "required":true}],"description":")" + std::string(kPromptDescription) +
                        R"(","name":"synthesise_context","title":"Synthesise a context into a notebook"}])"));
  auto got = answer(R"({"id":2,"method":"prompts/get","params":{"name":"synthesise_context","arguments":{"context_id":" ctx-9 "}}})");
  EXPECT_EQ((*got)["result"]["description"], "Synthesise a context into a notebook proposal");
  EXPECT_EQ((*got)["result"]["messages"][0]["role"], "user");
  // The two spaces on either side of ctx-9 are one from the prompt and one from the argument: the
  // id is inserted untrimmed, though a blank one is refused in the error table.
  std::string text = (*got)["result"]["messages"][0]["content"]["text"];
  EXPECT_EQ(text.rfind("Read the Moraine context  ctx-9  with read_context (follow next_cursor", 0), 0u);
  EXPECT_EQ(answer(R"({"id":3,"method":"tools/list"})").value()["result"]["tools"].size(), 8u);
}

// Without its configuration the relay still serves; tool calls give the not-configured text.
TEST_F(Messages, UnconfiguredTheHousekeepingWorksAndCallsSayWhatIsMissing) {
  // Relies on a default-constructed RelayConfig being unconfigured.
  RelayConfig none;
  EXPECT_EQ(answer(R"({"id":1,"method":"initialize"})", none).value()["result"]["protocolVersion"], "2025-06-18");
  EXPECT_EQ(answer(R"({"id":2,"method":"tools/list"})", none).value()["result"]["tools"].size(), 8u);
  // Uses the default relay_tool_call, which returns its not-configured error before it makes a
  // nonce or opens a socket.
  auto reply = handle_message(none, R"({"id":3,"method":"tools/call","params":{"name":"list_contexts"}})");
  EXPECT_EQ(json::parse(*reply)["result"],
            (json{{"content", json::array({{{"type", "text"}, {"text", kNotConfiguredText}}})}, {"isError", true}}));
}

TEST(RelayConfigRead, CountsBlankOrNonTextVariablesAsMissing) {
  struct Row {
    std::optional<std::string> token;
    bool configured;
  };
  // Spaces, tabs and line ends count as blank, and bytes that are not UTF-8 count as missing, the
  // same as an unset variable.
  for (const auto& row : std::vector<Row>{{" tok ", true}, {"   ", false}, {"", false}, {std::nullopt, false},
                                          {"\xff\xfe", false}, {"\t\r\n", false}}) {
    // Every other variable reads as "set", so the token alone decides whether the configuration is
    // complete.
    auto config = read_relay_config([&](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "MOR_MCP_TOKEN") return row.token;
      return std::string("set");
    });
    EXPECT_EQ(config.configured, row.configured) << row.token.value_or("(unset)");
    // Blankness is tested on the token, but nothing is trimmed from it: the spaces around tok stay
    // part of the key for the proofs.
    if (config.configured) EXPECT_EQ(config.token, " tok ") << "used as it is";
  }
}

}  // namespace
}  // namespace mor::mcp
