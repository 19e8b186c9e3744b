/*
 * Holds the protocol's byte-level promises in place with fixed vectors, without a socket or a
 * vault. The proof tests go from plain HMAC to the two signed messages, and the others cover
 * comparing, reading a request and writing a reply. The expected proofs are literals, so a change
 * to a separator, a prefix or the member order shows up here even if both ends of the program
 * changed alike.
 */
#include "app/local_api/pipe_protocol.h"

#include <gtest/gtest.h>

namespace mor::app {
namespace {

using namespace std::string_literals;

std::string repeat(char c, size_t n) { return std::string(n, c); }

// Takes two digits per byte, "0102" giving the bytes 1 and 2; a single digit left at the end is
// ignored.
std::string unhex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// RFC 4231 test cases 1, 2, 4 and 6 (a key longer than the block is hashed first).
TEST(PipeProof, MatchesTheHmacSha256Vectors) {
  struct Case {
    std::string key;
    std::string message;
    std::string mac;
  };
  std::vector<Case> cases = {
      {repeat('\x0b', 20), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {unhex("0102030405060708090a0b0c0d0e0f10111213141516171819"), repeat('\xcd', 50),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {repeat('\xaa', 131), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const auto& c : cases) EXPECT_EQ(proof_hex(c.key, c.message), c.mac) << c.message;
}

// Reference proofs made with another HMAC implementation over the documented messages.
TEST(PipeProof, SignsTheDocumentedMessages) {
  const std::string token = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  const std::string nonce = "00112233445566778899aabbccddeeff";
  // The s suffix is needed: it makes strings that keep their inner NULs, where a plain literal
  // would end at the first one.
  EXPECT_EQ(request_message("cl1", nonce, "list_contexts", "{}"),
            "mor-mcp/request/1\0cl1\0"s + nonce + "\0list_contexts\0{}"s);
  EXPECT_EQ(proof_hex(token, request_message("cl1", nonce, "list_contexts", "{}")),
            "4b07563d3418bac91abb680374f6f54241bd3932191948d9e5c23b521fc42f13");
  EXPECT_EQ(proof_hex(token, reply_message(nonce, true, R"({"a":1})")),
            "a007a102d406839291d7c183777358304e75a9049604c3e6a2e44d68949a9370");
  // The outcome is part of the signed text, so a refusal cannot be passed off as a success with
  // the same body.
  EXPECT_NE(reply_message(nonce, true, "{}"), reply_message(nonce, false, "{}"));
}

// Covers a difference in the last byte, in the length, in letter case, and two empty texts, which
// count as equal.
TEST(PipeProof, ComparesWholeTexts) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  for (auto c : std::vector<Case>{{"abcd", "abcd", true},
                                  {"abcd", "abce", false},
                                  {"abc", "abcd", false},
                                  {"", "", true},
                                  {"Abcd", "abcd", false}})
    EXPECT_EQ(constant_time_eq(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(PipeRequestLine, ReadsOnlyWholeRequests) {
  // Everything but "v", which each row adds in its own form. The nonce "n" is not hex and still
  // passes, because parsing looks at types and not at contents.
  const std::string rest = R"("client":"c","nonce":"n","tool":"t","args":"{}","proof":"p")";
  struct Case {
    std::string line;
    bool request;
  };
  // 4294967295 is the last version that fits and 4294967296 the first that does not; 0 is a
  // request here and is turned down only by the handler. Arguments given as an object instead of a
  // string are refused, as is "v" written twice with the same value. The 600 nested brackets must
  // end in a refusal, not in an exhausted stack.
  std::vector<Case> cases = {
      {"{\"v\":1," + rest + "}", true},
      {"{\"v\":4294967295," + rest + "}", true},
      {"{\"v\":0," + rest + ",\"extra\":[1]}", true},
      {"{\"v\":1.0," + rest + "}", false},
      {"{\"v\":4294967296," + rest + "}", false},
      {"{\"v\":-1," + rest + "}", false},
      {"{\"v\":\"1\"," + rest + "}", false},
      {"{" + rest + "}", false},
      {"{\"v\":1,\"v\":1," + rest + "}", false},
      {R"({"v":1,"client":"c","nonce":"n","tool":"t","args":{},"proof":"p"})", false},
      {"[1]", false},
      {"", false},
      {std::string(600, '[') + std::string(600, ']'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_request(c.line).has_value(), c.request) << c.line.substr(0, 80);
}

TEST(PipeReplyLine, WritesItsMembersInOrderWithoutEscapingText) {
  ai::SecretText token("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
  // Same token, nonce and body as the reference proof above, so the line must carry that very
  // proof.
  auto signed_reply = sign_reply(&token, "00112233445566778899aabbccddeeff", true, R"({"a":1})");
  EXPECT_EQ(reply_line(signed_reply),
            R"({"v":1,"ok":true,"body":"{\"a\":1}","proof":"a007a102d406839291d7c183777358304e75a9049604c3e6a2e44d68949a9370"})"
            "\n");
  // Without a token the nonce "x" plays no part. The body's quotes are escaped because it travels
  // as a string, while ö, ß and « stay as they are.
  auto refusal = sign_reply(nullptr, "x", false, error_reply("bad_request", "Schloß «x»"));
  EXPECT_EQ(reply_line(refusal), R"({"v":1,"ok":false,"body":"{\"code\":\"bad_request\",\"message\":\"Schloß «x»\"}","proof":""})"
                                 "\n");
}

}  // namespace
}  // namespace mor::app
