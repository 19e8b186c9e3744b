/*
 * Drives the three public status functions with scripted replies that hold a fixed status, headers
 * and body chunks. Most cases go through error_of, which builds the reply, lets run pick the
 * client's function and unwraps the error; tests that count chunk reads or script a failing body
 * build the reply themselves. The last two tests call the code tables and connect_error directly,
 * without a reply.
 */
#include "ai/errors/status_step.h"

#include <gtest/gtest.h>

#include "ai/errors/code_tables.h"
#include "ai/errors/connect_error.h"
#include "ai/testing/scripted_reply.h"

namespace mor::ai {
namespace {

using testing::ScriptedReply;
using Headers = std::vector<std::pair<std::string, std::string>>;
using K = AiErrorKind;

enum class Client { Compatible, OpenAi, Anthropic };

// Gives each client a fixed provider name, which the expected messages in the tests repeat, such
// as `OpenAI answered 401`.
CheckedReply run(Client client, std::unique_ptr<HttpReply> reply, std::string_view key = "") {
  switch (client) {
    case Client::Compatible: return compatible_status(std::move(reply), "The server", key);
    case Client::OpenAi: return openai_status(std::move(reply), "OpenAI", key);
    case Client::Anthropic: return anthropic_status(std::move(reply), "Anthropic", key);
  }
  // The switch returns for each enumerator; this gives the function a result for a value outside
  // them.
  return std::unexpected(AiError{});
}

// Sends the body as a single chunk and returns the error. An unexpected success is recorded as a
// failure, and a blank AiError comes back so that the caller's comparison does not read an error
// that is not there.
AiError error_of(Client client, uint16_t status, const std::string& body, Headers headers = {},
                 std::string_view key = "") {
  auto got =
      run(client, std::make_unique<ScriptedReply>(status, std::move(headers), std::vector<std::string>{body}), key);
  EXPECT_FALSE(got) << status;
  return got ? AiError{} : got.error();
}

// One row per status of the table, each client's column in turn; the body
// carries no code, so the fallbacks show.
TEST(StatusStep, EachCellOfTheStatusTable) {
  struct Row {
    uint16_t status;
    K compatible, openai, anthropic;
  };
  const Row rows[] = {
      {400, K::BadRequest, K::BadRequest, K::BadRequest},
      {401, K::Auth, K::Auth, K::Auth},
      {402, K::SpendCap, K::ProviderError, K::ProviderError},
      {403, K::Permission, K::Permission, K::Permission},
      {413, K::TooLarge, K::TooLarge, K::TooLarge},
      {429, K::RateLimited, K::RateLimited, K::RateLimited},
      {503, K::Overloaded, K::Overloaded, K::ProviderError},
      {529, K::ProviderError, K::ProviderError, K::Overloaded},
      {404, K::BadRequest, K::BadRequest, K::BadRequest},
      {500, K::ProviderError, K::ProviderError, K::ProviderError},
  };
  for (const Row& row : rows) {
    // The message must not begin with `prompt is too long`, or the Anthropic 400 cell would turn
    // into TooLarge.
    const std::string body = R"({"error":{"message":"no"}})";
    EXPECT_EQ(error_of(Client::Compatible, row.status, body).kind, row.compatible) << row.status;
    EXPECT_EQ(error_of(Client::OpenAi, row.status, body).kind, row.openai) << row.status;
    EXPECT_EQ(error_of(Client::Anthropic, row.status, body).kind, row.anthropic) << row.status;
  }
}

// The cells that depend on the body's codes or on the Retry-After header.
TEST(StatusStep, CellsThatReadTheCodesOrTheWait) {
  struct Case {
    const char* what;
    Client client;
    uint16_t status;
    std::string body;
    Headers headers;
    K expected;
  };
  // The same body gives different kinds by client and status: SpendCap for a compatible 404 or
  // 429, ProviderError for an OpenAI 500 and BadRequest for an Anthropic 400, where codes are not
  // read.
  const std::string quota = R"({"error":{"code":"insufficient_quota"}})";
  // The same word under `type` instead of `code`; the compatible table must find it there as well.
  const std::string quota_type = R"({"error":{"type":"insufficient_quota"}})";
  // Gives TooLarge at a compatible 400 but RateLimited at 429, where only a spend code outranks
  // the status.
  const std::string too_long = R"({"error":{"code":"context_length_exceeded"}})";
  const std::string overloaded = R"({"error":{"code":"server_is_overloaded"}})";
  // For OpenAI this gives Auth at 400, while at 429 it loses to RateLimited.
  const std::string bad_key = R"({"error":{"code":"invalid_api_key"}})";
  const std::string spend = R"({"error":{"details":{"error_code":"enforced_spend_limit_reached"}}})";
  // Lower case on purpose: status_step asks for `Retry-After`, so the row that expects RateLimited
  // passes only if the header lookup ignores case.
  const Headers wait = {{"retry-after", "3"}};
  const Case cases[] = {
      {"compatible 400 by code", Client::Compatible, 400, too_long, {}, K::TooLarge},
      {"compatible 404 by code", Client::Compatible, 404, quota, {}, K::SpendCap},
      {"compatible 429 quota", Client::Compatible, 429, quota, {}, K::SpendCap},
      {"compatible 429 quota type", Client::Compatible, 429, quota_type, {}, K::SpendCap},
      {"compatible 429 other code", Client::Compatible, 429, too_long, {}, K::RateLimited},
      {"openai 400 by code", Client::OpenAi, 400, bad_key, {}, K::Auth},
      {"openai 422 by code", Client::OpenAi, 422, R"({"error":{"code":"model_not_found"}})", {}, K::BadRequest},
      {"openai 429 overloaded", Client::OpenAi, 429, overloaded, {}, K::Overloaded},
      {"openai 429 spend", Client::OpenAi, 429, R"({"error":{"code":"billing_hard_limit_reached"}})", {}, K::SpendCap},
      {"openai 429 other code", Client::OpenAi, 429, bad_key, {}, K::RateLimited},
      {"openai 500 ignores codes", Client::OpenAi, 500, quota, {}, K::ProviderError},
      {"anthropic 400 prompt too long",
       Client::Anthropic,
       400,
       R"({"error":{"message":"prompt is too long: 210000 tokens > 200000 maximum"}})",
       {},
       K::TooLarge},
      {"anthropic 400 ignores codes", Client::Anthropic, 400, quota, {}, K::BadRequest},
      {"anthropic 429 spend without a wait", Client::Anthropic, 429, spend, {}, K::SpendCap},
      {"anthropic 429 spend with a wait", Client::Anthropic, 429, spend, wait, K::RateLimited},
      {"anthropic 429 spend with an unreadable wait",
       Client::Anthropic,
       429,
       spend,
       {{"Retry-After", "later"}},
       K::SpendCap},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.client, c.status, c.body, c.headers).kind, c.expected) << c.what;
}

TEST(StatusStep, TheMessageNamesTheProviderAndTheStatusWithTheKeyRemoved) {
  struct Case {
    const char* what;
    std::string body;
    std::string expected;
  };
  // The request's key is `abc-123`, yet the second row expects a different key-like text to be
  // replaced too, so redaction goes beyond the exact key. Bodies without a usable message leave
  // just the name and status, with no trailing colon, and a line break inside a message becomes a
  // space.
  const Case cases[] = {
      {"error.message", R"({"error":{"message":"key abc-123 is wrong"}})", "OpenAI answered 401: key [key] is wrong"},
      {"a plain-string error", R"({"error":"invalid key sk-live-77"})", "OpenAI answered 401: invalid key [key]"},
      {"no message", R"({"error":{"code":"x"}})", "OpenAI answered 401"},
      {"not JSON", "<html>denied</html>", "OpenAI answered 401"},
      {"an empty body", "", "OpenAI answered 401"},
      {"a message with a line break", R"({"error":{"message":"a\nb"}})", "OpenAI answered 401: a b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(error_of(Client::OpenAi, 401, c.body, {}, "abc-123").message, c.expected) << c.what;
}

TEST(StatusStep, TheWaitIsReadForEveryErrorStatus) {
  // The statuses lead to different kinds, which shows that the wait is taken whatever the kind:
  // 2.5 seconds becomes 2 seconds and 500,000,000 nanoseconds.
  for (uint16_t status : {401, 429, 500, 503}) {
    AiError e = error_of(Client::Compatible, status, "{}", {{"Retry-After", "2.5"}});
    EXPECT_EQ(e.retry_after, (RetryAfter{2, 500'000'000})) << status;
    // A reply arrived, so the connection must have been made.
    EXPECT_FALSE(e.connect_failed);
  }
  // An HTTP date and a missing header end alike, with no wait.
  EXPECT_EQ(error_of(Client::Compatible, 429, "{}", {{"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT"}}).retry_after,
            std::nullopt);
  EXPECT_EQ(error_of(Client::Compatible, 429, "{}").retry_after, std::nullopt);
}

TEST(StatusStep, OnlyStatus200GoesOn) {
  auto reply = std::make_unique<ScriptedReply>(200, Headers{}, std::vector<std::string>{"data: x"});
  auto* raw = reply.get();
  // Taken before the move, since `reply` is null afterwards; the count is still readable through
  // this handle.
  auto reads = reply->chunks_read();
  auto got = openai_status(std::move(reply), "OpenAI", "");
  ASSERT_TRUE(got);
  // The same object has to come back with no chunk consumed, because the client's stream reads the
  // body from its start.
  EXPECT_EQ(got->get(), raw);
  EXPECT_EQ(*reads, 0u);

  // 204 is a success in HTTP but carries no stream to read, so it falls through to ProviderError.
  AiError no_content = error_of(Client::OpenAi, 204, "");
  EXPECT_EQ(no_content.kind, K::ProviderError);
  EXPECT_EQ(no_content.message, "OpenAI answered 204");
}

TEST(StatusStep, ARedirectIsNeitherFollowedNorRead) {
  // 399 is the upper edge of the redirect range; 400 already takes the path that reads the body.
  for (uint16_t status : {301, 302, 307, 308, 399}) {
    auto reply = std::make_unique<ScriptedReply>(status, Headers{{"Retry-After", "5"}},
                                                 std::vector<std::string>{R"({"error":"moved"})"});
    auto reads = reply->chunks_read();
    auto got = anthropic_status(std::move(reply), "Anthropic", "");
    ASSERT_FALSE(got);
    // Compares the whole error, so a wait taken from the 5 second header, or the body's `moved` in
    // the message, would fail here.
    EXPECT_EQ(got.error(), new_ai_error(K::Redirected,
                                        "the server tried to send the request to another address, "
                                        "which is not followed"));
    EXPECT_EQ(*reads, 0u);
  }
}

// The body is 1,048,600 bytes: a message of 1,048,576 and 24 bytes of JSON around it, which makes
// 65 chunks of up to 16,384 bytes. Cut at the limit it is no longer valid JSON, so the message
// falls back to name and status and the kind to the status alone.
TEST(StatusStep, ABodyOverTheLimitIsCutAndThenNotRead) {
  std::string big = R"({"error":{"message":")" + std::string(1 << 20, 'x') + R"("}})";
  std::vector<std::string> chunks;
  for (size_t at = 0; at < big.size(); at += 16384) chunks.push_back(big.substr(at, 16384));
  auto reply = std::make_unique<ScriptedReply>(400, Headers{}, chunks);
  auto reads = reply->chunks_read();
  auto got = compatible_status(std::move(reply), "The server", "");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message, "The server answered 400");
  // Four chunks fill the limit exactly; the fifth is needed to learn that the body goes on.
  EXPECT_EQ(*reads, 5u);  // 65,536 bytes and one byte more
}

// The scripted chunk is a complete error body, yet its words must not show once the read fails.
// Status and header are taken before the body, so the kind and the wait survive.
TEST(StatusStep, AFailedBodyReadLosesOnlyTheProvidersWords) {
  auto reply = std::make_unique<ScriptedReply>(429, Headers{{"Retry-After", "1"}},
                                               std::vector<std::string>{R"({"error":"slow down"})"}, true);
  auto got = compatible_status(std::move(reply), "The server", "");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message, "The server answered 429");
  EXPECT_EQ(got.error().kind, K::RateLimited);
  EXPECT_EQ(got.error().retry_after, (RetryAfter{1, 0}));
}

TEST(CodeTables, MembersThatAreNotTextsMatchNothing) {
  // A `code` that is a number is passed over and `type` decides; the next line shows that an array
  // is not searched for a matching text.
  EXPECT_EQ(kind_from_openai_code(Json::parse(R"({"code":1,"type":"insufficient_quota"})")), K::SpendCap);
  EXPECT_EQ(kind_from_openai_code(Json::parse(R"({"code":["insufficient_quota"]})")), std::nullopt);
  EXPECT_EQ(kind_from_openai_code(Json::parse(R"("insufficient_quota")")), std::nullopt);
  // Both members are texts here, and the expected kind is the one `insufficient_quota` has in the
  // other table, so a text in `code` does not keep `type` from counting.
  EXPECT_EQ(kind_from_error_code(Json::parse(R"({"code":"slow_down","type":"insufficient_quota"})")), K::SpendCap);
  EXPECT_EQ(kind_from_error_code(Json::parse(R"({"code":"invalid_prompt"})")), K::BadRequest);
  // Null is what status_step hands over when the body has no `error` member.
  EXPECT_EQ(kind_from_error_code(Json(nullptr)), std::nullopt);
}

TEST(ConnectError, SaysWhetherTheConnectionWasEverMade) {
  // Each link of the chain is a text with a flag. One flagged link, here the last of three, is
  // enough for the `could not connect to` wording and for connect_failed; the texts are joined
  // with colons in order.
  TransportError never{{{"error sending request", false}, {"dns error", false}, {"failed to lookup", true}}};
  AiError a = connect_error(never, "https://api.example.com");
  EXPECT_EQ(a, (AiError{"could not connect to https://api.example.com: error sending request: dns error: failed to "
                        "lookup",
                        K::Network, std::nullopt, true}));
  // With no link flagged the wording changes and connect_failed stays false, while the kind is
  // Network in both cases.
  TransportError midway{{{"error decoding response body", false}, {"connection reset", false}}};
  AiError b = connect_error(midway, "http://localhost:1234");
  EXPECT_EQ(b, (AiError{"the connection failed with http://localhost:1234: error decoding response body: connection "
                        "reset",
                        K::Network, std::nullopt, false}));
}

}  // namespace
}  // namespace mor::ai
