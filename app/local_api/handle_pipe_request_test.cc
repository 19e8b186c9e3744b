/*
 * Drives handle_pipe_request with whole request lines against a fixture vault, key store and tool
 * set, and compares the exact reply. Lines come from signed_line with numbered nonces, so a test
 * chooses whether a nonce is new or repeated. The fixture's api keeps its replay cache for the
 * length of a test, which makes the order of calls within a test part of what is tested. Signed
 * replies are checked against a proof computed from the fixture's token.
 */
#include "app/local_api/handle_pipe_request.h"

#include <gtest/gtest.h>

#include "app/local_api/testing/pipe_fixture.h"
#include "core/base/json.h"
#include "core/testing/fixture_db.h"

namespace mor::app {
namespace {

using testing::counter_nonce;
using testing::kClient;
using testing::kToken;
using testing::signed_line;

// What a reply must be: body is compared as exact text, and is_signed false demands an empty
// proof.
struct Expected {
  bool ok;
  std::string body;
  bool is_signed;
};

class PipeRequests : public ::testing::Test {
 protected:
  // Checks the reply's proof against one worked out here for the nonce it answers.
  void expect_reply(const PipeReply& reply, const Expected& want, std::string_view nonce, const std::string& label) {
    EXPECT_EQ(reply.ok, want.ok) << label;
    EXPECT_EQ(reply.body, want.body) << label;
    // The nonce is the one the request carried, so a reply signed under another nonce fails here.
    if (want.is_signed)
      EXPECT_EQ(reply.proof, proof_hex(kToken, reply_message(nonce, reply.ok, reply.body))) << label;
    else
      EXPECT_EQ(reply.proof, "") << label;
  }

  ::mor::testing::TempDir dir_;
  // Declared after dir_ because it is built from that folder's path; members are destroyed in
  // reverse, so the fixture goes before its folder.
  testing::PipeFixture fixture_{dir_.path()};
};

std::string refusal(std::string_view code, std::string_view message) { return error_reply(code, message); }

// Each row breaks one check and passes all before it, in the order the server checks.
TEST_F(PipeRequests, RefusesInCheckOrderSigningOnlyAfterTheProofChecks) {
  // Shared by many rows without clashing: they are all refused before the cache is reached, so
  // nonce 7 is never remembered.
  const std::string nonce = counter_nonce(7);
  // Swaps one member and leaves the old proof in place. That does no harm for "v", which is not
  // part of the signed text, and the "proof" row replaces the proof itself.
  auto with_member = [&](std::string_view name, std::string_view value) {
    auto line = Json::parse(signed_line(nonce));
    line[std::string(name)] = Json::parse(value);
    return dump_compact(line);
  };
  struct Row {
    std::string label;
    std::string line;
    Expected want;
  };
  // The rows run in this order against one cache. "answer" and "replayed" send the same line under
  // nonce 12, so the second is refused only because the first went before it. The rows about
  // arguments need nonces of their own, since each spends its nonce before the arguments are
  // parsed. The answer's keys come back sorted: b, a goes in and a, b comes out.
  std::vector<Row> rows = {
      {"not json", "{\"v\":1,", {false, refusal("bad_request", "not a request"), false}},
      {"member missing", R"({"v":1,"client":"cl-1"})", {false, refusal("bad_request", "not a request"), false}},
      {"v written 1.0", with_member("v", "1.0"), {false, refusal("bad_request", "not a request"), false}},
      {"version 2", with_member("v", "2"), {false, refusal("bad_request", "another version of mor-mcp asked"), false}},
      {"short nonce", signed_line("abc"), {false, refusal("bad_request", "a request needs a fresh nonce"), false}},
      {"nonce not hex", signed_line(std::string(32, 'g')),
       {false, refusal("bad_request", "a request needs a fresh nonce"), false}},
      {"unknown client", signed_line(nonce, "echo", "{}", "cl-nobody"),
       {false, refusal("not_registered", "this client is not registered with Moraine, or it was removed"), false}},
      {"removed client", signed_line(nonce, "echo", "{}", testing::kRemovedClient),
       {false, refusal("not_registered", "this client is not registered with Moraine, or it was removed"), false}},
      {"no token stored", signed_line(nonce, "echo", "{}", testing::kTokenlessClient),
       {false, refusal("not_registered", "this client's token is not on this computer: register it again"), false}},
      {"wrong token", signed_line(nonce, "echo", "{}", kClient, std::string(64, 'a')),
       {false, refusal("bad_token", "the request was not signed with this client's token"), false}},
      {"empty proof", with_member("proof", "\"\""),
       {false, refusal("bad_token", "the request was not signed with this client's token"), false}},
      {"args not an object", signed_line(counter_nonce(8), "echo", "[1]"),
       {false, refusal("invalid", "the arguments must be a JSON object"), true}},
      {"args not json", signed_line(counter_nonce(9), "echo", "{"),
       {false, refusal("invalid", "the arguments must be a JSON object"), true}},
      {"args with a key twice", signed_line(counter_nonce(10), "echo", R"({"a":1,"a":2})"),
       {false, refusal("invalid", "the arguments must be a JSON object"), true}},
      {"tool refuses", signed_line(counter_nonce(11), "refuse"),
       {false, refusal("not_found", "not found: no such thing"), true}},
      {"answer", signed_line(counter_nonce(12), "echo", R"({"b":"ü","a":[1]})"),
       {true, R"({"a":[1],"b":"ü"})", true}},
      {"replayed", signed_line(counter_nonce(12), "echo", R"({"b":"ü","a":[1]})"),
       {false, refusal("replayed", "this request was already answered"), true}},
  };
  for (const auto& row : rows) {
    // Parses without throwing, as some rows are broken on purpose. Those and rows without a nonce
    // get an empty one, which is never used because their replies are unsigned.
    auto sent = Json::parse(row.line, nullptr, false);
    std::string row_nonce = sent.is_object() && sent.contains("nonce") ? sent["nonce"].get<std::string>() : "";
    expect_reply(handle_pipe_request(*fixture_.api, row.line), row.want, row_nonce, row.label);
  }
}

TEST_F(PipeRequests, AStoreThatFailsOrHoldsSomethingElseCountsAsNoToken) {
  const auto not_here = refusal("not_registered", "this client's token is not on this computer: register it again");
  // One character short, upper case, and one character long. Each request is signed with the very
  // text stored, so its proof would match and only the check of the token's form can refuse it.
  // Nonce 1 can serve all three because none gets as far as the cache.
  for (std::string stored : {std::string(kToken).substr(0, 63), std::string(64, 'A'), std::string(kToken) + "0"}) {
    fixture_.keys->put(client_token_account(kClient), stored);
    EXPECT_EQ(handle_pipe_request(*fixture_.api, signed_line(counter_nonce(1), "echo", "{}", kClient, stored)).body,
              not_here)
        << stored;
  }
  // Puts the good token back first, so that the store's failure is the only thing left to refuse
  // the next request.
  fixture_.keys->put(client_token_account(kClient), kToken);
  fixture_.keys->fail_with("the credential store failed");
  EXPECT_EQ(handle_pipe_request(*fixture_.api, signed_line(counter_nonce(2))).body, not_here);
}

// The failing store makes the order visible: had it been asked first, the reply would be the one
// about a token missing from this computer.
TEST_F(PipeRequests, ARemovedClientIsRefusedBeforeTheStoreIsAsked) {
  fixture_.keys->fail_with("the credential store failed");
  EXPECT_EQ(handle_pipe_request(*fixture_.api, signed_line(counter_nonce(1), "echo", "{}", testing::kRemovedClient)).body,
            refusal("not_registered", "this client is not registered with Moraine, or it was removed"));
}

TEST_F(PipeRequests, ExtraMembersAndTrailingWhiteSpaceChangeNothing) {
  auto line = Json::parse(signed_line(counter_nonce(1), "echo", R"({"x":1})"));
  // An unknown member is not part of the signed text, so the proof made before it was added still
  // matches.
  line["later"] = {{"any", "thing"}};
  // U+2003 is white space to Unicode but not to JSON, so the line parses only if it is trimmed
  // before parsing.
  auto reply = handle_pipe_request(*fixture_.api, dump_compact(line) + " \t\r\n\u2003");
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.body, R"({"x":1})");
}

// The signed text is the decoded string: "\u00e9" and "é" in the line are the same arguments.
TEST_F(PipeRequests, TwoEscapingsOfTheArgumentsSignAlike) {
  const std::string args = R"({"t":"é/"})";
  std::string plain = signed_line(counter_nonce(1), "echo", args);
  std::string escaped = plain;
  // Looks for the raw text, which is there because the line carries é unescaped; the assertion
  // below guards the replace against a missing match.
  auto at = escaped.find("é/");
  ASSERT_NE(at, std::string::npos);
  escaped.replace(at, std::string("é/").size(), R"(\u00e9\/)");
  ASSERT_NE(plain, escaped);
  EXPECT_TRUE(handle_pipe_request(*fixture_.api, plain).ok);
  auto again = handle_pipe_request(*fixture_.api, escaped);
  // Being called a replay is the proof of success here: the cache is asked only after the proof
  // has matched, so the escaped line was verified with the proof of the plain one.
  EXPECT_EQ(again.body, refusal("replayed", "this request was already answered")) << "same nonce, same proof";
  auto other = Json::parse(escaped);
  other["nonce"] = counter_nonce(2);
  other["proof"] = proof_hex(kToken, request_message(kClient, counter_nonce(2), "echo", args));
  EXPECT_TRUE(handle_pipe_request(*fixture_.api, dump_compact(other)).ok);
}

// The first two requests differ only in letter case and both pass; the third repeats the first
// text and is refused, so each case was remembered by itself.
TEST_F(PipeRequests, UpperCaseNoncesAreAcceptedAndAreOtherNonces) {
  const std::string lower = "abcdef0123456789abcdef0123456789";
  const std::string upper = "ABCDEF0123456789ABCDEF0123456789";
  EXPECT_TRUE(handle_pipe_request(*fixture_.api, signed_line(upper)).ok);
  EXPECT_TRUE(handle_pipe_request(*fixture_.api, signed_line(lower)).ok);
  EXPECT_FALSE(handle_pipe_request(*fixture_.api, signed_line(upper)).ok);
}

// Nonce 0 and then 1 to 8191 fill the cache to exactly 8192, so 0 is still known. The refused
// repeat adds nothing and does not make 0 any younger. Nonce 8192 pushes 0 out; 0 is then accepted
// as new and pushes out 1, which leaves 2 as the oldest one still held.
TEST_F(PipeRequests, TheOldestNonceIsForgottenAfter8192More) {
  ASSERT_TRUE(handle_pipe_request(*fixture_.api, signed_line(counter_nonce(0))).ok);
  // Goes to the cache directly, which spares signing and answering thousands of requests.
  for (uint64_t n = 1; n < kNonceCacheCapacity; ++n) ASSERT_TRUE(fixture_.api->nonces.check_and_insert(counter_nonce(n)));
  EXPECT_FALSE(handle_pipe_request(*fixture_.api, signed_line(counter_nonce(0))).ok) << "still among the last 8192";
  ASSERT_TRUE(fixture_.api->nonces.check_and_insert(counter_nonce(kNonceCacheCapacity)));
  EXPECT_TRUE(handle_pipe_request(*fixture_.api, signed_line(counter_nonce(0))).ok);
  EXPECT_FALSE(handle_pipe_request(*fixture_.api, signed_line(counter_nonce(2))).ok) << "the next oldest stays";
}

TEST_F(PipeRequests, OnlyVerifiedRequestsEnterTheCacheAndARestartForgets) {
  const std::string nonce = counter_nonce(5);
  // Signed with a wrong but well-formed token: the proof fails, and the next line shows that the
  // nonce was not used up by it.
  EXPECT_FALSE(handle_pipe_request(*fixture_.api, signed_line(nonce, "echo", "{}", kClient, std::string(64, 'b'))).ok);
  EXPECT_TRUE(handle_pipe_request(*fixture_.api, signed_line(nonce)).ok);
  EXPECT_FALSE(handle_pipe_request(*fixture_.api, signed_line(nonce)).ok);
  // The same signed line passes again because the new api starts with an empty cache; nothing
  // about nonces is kept in the vault.
  EXPECT_TRUE(handle_pipe_request(*fixture_.fresh_api(), signed_line(nonce)).ok);
}

TEST_F(PipeRequests, ACallIsLoggedUnderTheClientAndARefusedOneAsRefused) {
  ASSERT_TRUE(handle_pipe_request(*fixture_.api, signed_line(counter_nonce(1))).ok);
  ASSERT_FALSE(handle_pipe_request(*fixture_.api, signed_line(counter_nonce(2), "refuse")).ok);
  // The inner query sorts by rowid so that the joined text follows the order of the calls; a
  // refusal by the tool is logged too, not only a success.
  EXPECT_EQ(::mor::testing::query_text(fixture_.vault.shared->writer,
                                       "SELECT group_concat(tool || ':' || outcome, ',') FROM "
                                       "(SELECT tool, outcome FROM ai_client_access_log WHERE client_id = 'cl-1' "
                                       "ORDER BY rowid)"),
            "echo:ok,refuse:refused");
}

}  // namespace
}  // namespace mor::app
