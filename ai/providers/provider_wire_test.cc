// Each client on the wire, against the fake provider: the exact request it
// posts (path, headers, body bytes), what it refuses before anything is
// sent, and a whole streamed reply read back through `send` and `next`.
#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>

#include "ai/http/header_sets.h"
#include "ai/providers/anthropic_provider.h"
#include "ai/providers/compatible_provider.h"
#include "ai/providers/openai_provider.h"
#include "ai/testing/fake_provider.h"
#include "ai/testing/wire_fixture.h"

namespace mor::ai {
namespace {

using namespace testing;

class Wire : public ::testing::Test {
 protected:
  // Joins the threads before any member is destroyed. Members go in reverse order, key and fake
  // before pool, so work still running on the pool could otherwise use them after their end.
  ~Wire() override { pool.join(); }

  // The quotes and the "é" are there to show how the body writer escapes text, and the three
  // messages show that roles and order are kept.
  ProviderRequest request_to(const std::string& address, std::string provider) {
    return ProviderRequest{destination_to(address, Reach::ThisComputer, std::move(provider)),
                           "model-1",
                           "Be brief.",
                           {{ChatRole::User, "Hi \"there\""}, {ChatRole::Assistant, "Hello."}, {ChatRole::User, "é"}}};
  }
  // The limit of 512 is for tests that do not look at it; those that check the body's limit pass
  // their own.
  SendOutcome send(const Provider& provider, const ProviderRequest& request, const ApiKey* key, uint32_t max = 512) {
    return send_now(pool.get_executor(), provider, request, key, max);
  }
  // The one request the fake received.
  Json only_request() {
    // The count is checked with EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value. An empty object is returned when nothing arrived, so the caller's at()
    // then throws and the test fails there.
    Json all = fake.requests();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? Json::object() : all[0];
  }
  // Takes the list by value and drops every Alive item, so that the tests compare only the items
  // that carry the reply and how it ended.
  static std::vector<NextItem> without_alive(std::vector<NextItem> items) {
    std::erase(items, NextItem(StreamEvent(Alive{})));
    return items;
  }

  asio::thread_pool pool{2};
  FakeProvider fake;
  const ApiKey key = test_key("Zq9-wire.key_1");
};

// Checks what the posts of all three clients have in common, whatever their key headers and
// bodies.
void expect_common_head(const Json& request) {
  EXPECT_EQ(request.at("method"), "POST");
  EXPECT_EQ(request.at("version"), "HTTP/1.1");
  EXPECT_EQ(recorded_header(request, "User-Agent"), "moraine");
  EXPECT_EQ(recorded_header(request, "Content-Type"), "application/json");
  EXPECT_FALSE(has_recorded_header(request, "Expect"));
  // Compares against the size in bytes, not characters: "é" counts as two in UTF-8.
  EXPECT_EQ(recorded_header(request, "Content-Length"), std::to_string(request.at("body").get<std::string>().size()));
}

TEST_F(Wire, AnthropicPostsItsMessagesRequest) {
  AnthropicProvider provider(fake.base());
  // The scripted reply is a stream with no events, since this test looks only at the request and
  // ignores the outcome of send.
  fake.script("/v1/messages", Json::array({event_stream({})}));
  // A limit of 0 is passed on purpose: it must appear in the body as 0, not be raised or left out.
  send(provider, request_to(fake.base(), "anthropic"), &key, 0);
  Json request = only_request();
  EXPECT_EQ(request.at("path"), "/v1/messages");
  expect_common_head(request);
  EXPECT_EQ(recorded_header(request, "x-api-key"), "Zq9-wire.key_1");
  EXPECT_EQ(recorded_header(request, "anthropic-version"), "2026-10-21");
  EXPECT_FALSE(has_recorded_header(request, "Authorization"));
  // The body is compared as text, not as parsed JSON, so member order, spacing and escaping all
  // count. The quotes must arrive escaped and "é" as plain UTF-8.
  EXPECT_EQ(request.at("body"),
            R"({"model":"model-1","max_tokens":0,"system":"Be brief.","messages":[{"role":"user","content":"Hi \"there\""},)"
            R"({"role":"assistant","content":"Hello."},{"role":"user","content":"é"}],"stream":true})");
}

// Empty parts must still be written, as "" and [], rather than dropped from the body.
TEST_F(Wire, AnthropicSendsAnEmptySystemAndNoMessagesAsThey) {
  AnthropicProvider provider(fake.base());
  fake.script("/v1/messages", Json::array({event_stream({})}));
  ProviderRequest request{destination_to(fake.base(), Reach::ThisComputer, "anthropic"), "m", "", {}};
  send(provider, request, &key, 100);
  EXPECT_EQ(only_request().at("body"), R"({"model":"m","max_tokens":100,"system":"","messages":[],"stream":true})");
}

// Pairs the limit given to send with the one expected in the posted body.
struct OutputCase {
  uint32_t asked;
  uint32_t sent;
};

// Joins the wire fixture with a parameter, so each case gets its own fake and the single-request
// check holds.
class OpenAiOutput : public Wire, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OpenAiOutput, PostsItsResponsesRequest) {
  OpenAiProvider provider(fake.base());
  fake.script("/v1/responses", Json::array({event_stream({})}));
  ProviderRequest request{destination_to(fake.base(), Reach::ThisComputer, "openai"), "gpt-m", "", {{ChatRole::User, "q"}}};
  send(provider, request, &key, GetParam().asked);
  Json posted = only_request();
  EXPECT_EQ(posted.at("path"), "/v1/responses");
  expect_common_head(posted);
  EXPECT_EQ(recorded_header(posted, "Authorization"), "Bearer Zq9-wire.key_1");
  // The expected limit is spliced in between two fixed pieces of text; for a limit of 10 the body
  // must read "max_output_tokens":16. The empty system text is still sent, as "instructions".
  EXPECT_EQ(posted.at("body"), R"({"model":"gpt-m","instructions":"","input":[{"role":"user","content":"q"}],)"
                               R"("max_output_tokens":)" +
                                   std::to_string(GetParam().sent) + R"(,"stream":true,"store":false})");
}

// The smallest limit posted is 16. The cases lie at zero, below the floor, exactly on it and well
// above it, where 4096 passes unchanged.
INSTANTIATE_TEST_SUITE_P(Limits, OpenAiOutput,
                         ::testing::Values(OutputCase{0, 16}, OutputCase{10, 16}, OutputCase{16, 16},
                                           OutputCase{4096, 4096}));

TEST_F(Wire, ACompatibleServerWithoutAKeyGetsNoAuthorization) {
  CompatibleProvider provider("lm_studio", "LM Studio", true);
  fake.script("/v1/chat/completions", Json::array({event_stream({})}));
  // The destination carries "/v1" itself and the client adds "/chat/completions", which together
  // make the scripted path.
  ProviderRequest request{destination_to(fake.base() + "/v1", Reach::ThisComputer, "lm_studio"), "local", "",
                          {{ChatRole::User, "q"}, {ChatRole::Assistant, "a"}}};
  send(provider, request, nullptr, 0);
  Json posted = only_request();
  EXPECT_EQ(posted.at("path"), "/v1/chat/completions");
  expect_common_head(posted);
  EXPECT_FALSE(has_recorded_header(posted, "Authorization"));
  // The system text goes in as the first message, even when empty, and a limit of 0 is sent as it
  // is.
  EXPECT_EQ(posted.at("body"),
            R"({"model":"local","messages":[{"role":"system","content":""},{"role":"user","content":"q"},)"
            R"({"role":"assistant","content":"a"}],"max_tokens":0,"stream":true,"stream_options":{"include_usage":true}})");
}

TEST_F(Wire, ACompatibleServerWithAKeyGetsItAsBearer) {
  CompatibleProvider provider("openai_compatible", "The server", false);
  // There is no "/v1" in this path because the destination is the bare base address, to which the
  // client adds only its own part.
  fake.script("/chat/completions", Json::array({event_stream({})}));
  send(provider, request_to(fake.base(), "openai_compatible"), &key);
  EXPECT_EQ(recorded_header(only_request(), "Authorization"), "Bearer Zq9-wire.key_1");
}

// One way for send to end before anything is posted. The expected message may contain {base},
// which the test replaces, because the fake's address is not known when the cases are listed.
struct RefusalCase {
  const char* name;
  std::function<std::unique_ptr<Provider>(const std::string& base)> make;
  std::string provider;
  std::string address_suffix;  // what makes the destination another address
  bool with_key;
  AiError expected;
};

class RefusedBeforeSending : public Wire, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedBeforeSending, SendsNothing) {
  const RefusalCase& c = GetParam();
  auto provider = c.make(fake.base());
  SendOutcome got = send(*provider, request_to(fake.base() + c.address_suffix, c.provider), c.with_key ? &key : nullptr);
  ASSERT_TRUE(std::holds_alternative<AiError>(got));
  AiError expected = c.expected;
  // The 6 is the length of "{base}". The missing-key messages have no such mark and are compared
  // unchanged.
  size_t mark = expected.message.find("{base}");
  if (mark != std::string::npos) expected.message.replace(mark, 6, fake.base());
  EXPECT_EQ(std::get<AiError>(got), expected);
  // The right error alone would not prove that it came before the post; the fake's empty record
  // does.
  EXPECT_TRUE(fake.requests().empty());
}

// These two fit the make member of a case, which builds the provider only once the test has its
// fake's address.
std::unique_ptr<Provider> anthropic(const std::string& base) { return std::make_unique<AnthropicProvider>(base); }
std::unique_ptr<Provider> openai(const std::string& base) { return std::make_unique<OpenAiProvider>(base); }

// Each case breaks one rule only. Those with another address have a key, and those without a key
// use the exact base address, so the error can come from just one check. A single added "/" is
// enough to make another address.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedBeforeSending,
    ::testing::Values(
        RefusalCase{"anthropic_elsewhere", anthropic, "anthropic", "/v1", true,
                    new_ai_error(AiErrorKind::BadRequest, "an Anthropic connection goes to {base} and nowhere else")},
        RefusalCase{"openai_elsewhere", openai, "openai", "/", true,
                    new_ai_error(AiErrorKind::BadRequest, "an OpenAI connection goes to {base} and nowhere else")},
        RefusalCase{"anthropic_without_a_key", anthropic, "anthropic", "", false,
                    new_ai_error(AiErrorKind::Auth, "there is no key to send")},
        RefusalCase{"openai_without_a_key", openai, "openai", "", false,
                    new_ai_error(AiErrorKind::Auth, "there is no key to send")}),
    [](const auto& info) { return std::string(info.param.name); });

// CR and LF would end the header line early, and NUL and DEL are control characters that a header
// value may not hold. All three header builders must refuse them with the same error, while having
// no key at all is accepted by the optional one.
TEST(HeaderSets, AKeyThatCannotBeAHeaderValueIsNotSent) {
  const AiError refused = new_ai_error(AiErrorKind::Auth, "the key cannot be sent");
  // The length is given for the text with a NUL, since a string_view made from the bare literal
  // would stop at that byte.
  for (std::string_view bad : {std::string_view("sk-a\r\nX-Other: 1"), std::string_view("sk-a\nb"),
                               std::string_view("sk-\0a", 5), std::string_view("sk-a\x7f")}) {
    EXPECT_EQ(anthropic_headers(bad).error(), refused);
    EXPECT_EQ(bearer_headers(bad).error(), refused);
    EXPECT_EQ(optional_bearer_headers(bad).error(), refused);
  }
  EXPECT_TRUE(optional_bearer_headers(std::nullopt).has_value());
}

TEST_F(Wire, AnAnthropicReplyComesBackInOrder) {
  AnthropicProvider provider(fake.base());
  // The stream is scripted in three pieces that do not match its events: the second ends in the
  // middle of the message_delta data and the third completes it. The reader has to join them
  // before parsing.
  fake.script(
      "/v1/messages",
      Json::array({event_stream(
          {"event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"model\":\"claude-t\",\"usage\":"
           "{\"input_tokens\":3,\"cache_creation_input_tokens\":4}}}\n\n",
           "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\","
           "\"text\":\"Hi\"}}\n\nevent: message_delta\ndata: {\"type\":\"message_delta\",\"delta\":",
           "{\"stop_reason\":\"end_turn\"},\"usage\":{\"output_tokens\":9}}\n\nevent: message_stop\ndata: "
           "{\"type\":\"message_stop\"}\n\n"})}));
  SendOutcome sent = send(provider, request_to(fake.base(), "anthropic"), &key);
  // Must be an ASSERT, because std::get below throws when send ended in an error.
  ASSERT_TRUE(std::holds_alternative<ReplyStream>(sent));
  // The input count is 7 because the 3 plain tokens and the 4 for cache creation are added up.
  // Each Usage carries only the side its event reported, and the Usage from message_delta comes
  // before the Stop.
  EXPECT_EQ(without_alive(read_all(pool.get_executor(), std::get<ReplyStream>(sent))),
            (std::vector<NextItem>{StreamEvent(Model{"claude-t"}), StreamEvent(Usage{7, std::nullopt}),
                                   StreamEvent(Text{"Hi"}), StreamEvent(Usage{std::nullopt, 9}),
                                   StreamEvent(Stop{"end_turn", false}), ReplyEnd{}}));
}

// The code in the body decides the kind: insufficient_quota makes this 429 a SpendCap. The message
// joins the status with the server's own text.
TEST_F(Wire, AnOpenAiErrorStatusUsesItsCodeTable) {
  OpenAiProvider provider(fake.base());
  fake.script("/v1/responses",
              Json::array({json_reply(429, R"({"error":{"code":"insufficient_quota","message":"no credit"}})")}));
  SendOutcome sent = send(provider, request_to(fake.base(), "openai"), &key);
  EXPECT_EQ(std::get<AiError>(sent), new_ai_error(AiErrorKind::SpendCap, "OpenAI answered 429: no credit"));
}

// Here "error" is a plain string and not an object, and its text must still reach the message. The
// name in front is the one given to the constructor.
TEST_F(Wire, ACompatibleErrorIsWordedWithTheClientsName) {
  CompatibleProvider provider("lm_studio", "LM Studio", true);
  fake.script("/chat/completions", Json::array({json_reply(500, R"({"error":"model crashed"})")}));
  SendOutcome sent = send(provider, request_to(fake.base(), "lm_studio"), nullptr);
  EXPECT_EQ(std::get<AiError>(sent), new_ai_error(AiErrorKind::ProviderError, "LM Studio answered 500: model crashed"));
}

// The stream ends without a "[DONE]" line, so the Stop has to come from finish_reason, where
// "length" becomes "max_tokens". The text of choice 1 is dropped, and no Usage item is expected
// because the server sent no counts.
TEST_F(Wire, ACompatibleReplyWithoutDoneStillStops) {
  CompatibleProvider provider("openai_compatible", "The server", false);
  fake.script("/chat/completions",
              Json::array({event_stream({R"(data: {"model":"srv","choices":[{"index":0,"delta":{"content":"ok"}},)"
                                         R"({"index":1,"delta":{"content":"other"}}]})" "\n\n",
                                         R"(data: {"choices":[{"index":0,"delta":{},"finish_reason":"length"}]})"
                                         "\n\n"})}));
  SendOutcome sent = send(provider, request_to(fake.base(), "openai_compatible"), nullptr);
  EXPECT_EQ(without_alive(read_all(pool.get_executor(), std::get<ReplyStream>(sent))),
            (std::vector<NextItem>{StreamEvent(Model{"srv"}), StreamEvent(Text{"ok"}),
                                   StreamEvent(Stop{"max_tokens", false}), ReplyEnd{}}));
}

}  // namespace
}  // namespace mor::ai
