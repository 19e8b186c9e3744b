/*
 * Pins the proofs to fixed digests, first the bare HMAC and its hex form, then whole request and
 * reply messages, and last the comparison. A change to a head, the field order or the separator
 * breaks the second test while the first still passes.
 */
#include "mcp-server/proof.h"

#include <gtest/gtest.h>

namespace mor::mcp {
namespace {

TEST(RelayProof, MatchesTheHmacSha256Vectors) {
  struct Case {
    std::string key, message, mac;
  };
  // The keys include raw bytes, and one of 131 bytes exceeds SHA-256's 64-byte block, which makes
  // HMAC hash the key first.
  std::vector<Case> cases = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const auto& c : cases) {
    auto mac = hmac_sha256(c.key, c.message);
    EXPECT_EQ(to_hex(mac.data(), mac.size()), c.mac) << c.message;
  }
}

// Reference proofs made with another HMAC implementation over the documented messages.
TEST(RelayProof, SignsTheDocumentedMessages) {
  // Used as 64 characters of key, not decoded to 32 bytes.
  const std::string token = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  const std::string nonce = "00112233445566778899aabbccddeeff";
  EXPECT_EQ(request_proof(token, "cl1", nonce, "list_contexts", "{}"),
            "4b07563d3418bac91abb680374f6f54241bd3932191948d9e5c23b521fc42f13");
  EXPECT_EQ(reply_proof(token, nonce, true, R"({"a":1})"),
            "a007a102d406839291d7c183777358304e75a9049604c3e6a2e44d68949a9370");
  // Only the outcome differs here, which shows that it is part of the signed message.
  EXPECT_NE(reply_proof(token, nonce, false, R"({"a":1})"), reply_proof(token, nonce, true, R"({"a":1})"));
}

TEST(RelayProof, ComparesWholeTexts) {
  EXPECT_TRUE(constant_time_eq("abcd", "abcd"));
  EXPECT_FALSE(constant_time_eq("abcd", "abcD"));
  // "abc" matches "abcd" as far as it goes, so only the length check can tell them apart.
  EXPECT_FALSE(constant_time_eq("abc", "abcd"));
  EXPECT_FALSE(constant_time_eq("", "a"));
}

}  // namespace
}  // namespace mor::mcp
