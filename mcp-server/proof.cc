/*
 * Turns a request or a reply into a keyed digest that ties its fields to the client's token, and
 * compares two such texts. Both kinds of proof go the same way: the fields are joined behind a
 * head naming the kind, the result is signed with the token as key, and the 32 bytes become text.
 */
#include "mcp-server/proof.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace mor::mcp {
namespace {

// Puts a NUL before each part, so {"ab", "c"} and {"a", "bc"} give different messages. This needs
// the parts before the last to hold no NUL themselves.
std::string message_of(std::string_view head, std::initializer_list<std::string_view> parts) {
  std::string message(head);
  for (auto part : parts) {
    message.push_back('\0');
    message.append(part);
  }
  return message;
}

}  // namespace

std::array<unsigned char, 32> hmac_sha256(std::string_view key, std::string_view message) {
  std::array<unsigned char, 32> out{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), out.data(), &length);
  return out;
}

std::string to_hex(const unsigned char* bytes, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    // High half first: 0xb0 gives 'b' (11), then '0'.
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 15]);
  }
  return hex;
}

std::string request_proof(std::string_view token, std::string_view client, std::string_view nonce,
                          std::string_view tool, std::string_view args) {
  auto mac = hmac_sha256(token, message_of("mor-mcp/request/1", {client, nonce, tool, args}));
  return to_hex(mac.data(), mac.size());
}

std::string reply_proof(std::string_view token, std::string_view nonce, bool ok, std::string_view body) {
  // The outcome is signed with the body, so a proof made for a success does not match the same
  // body sent as a failure.
  auto mac = hmac_sha256(token, message_of("mor-mcp/reply/1", {nonce, ok ? "true" : "false", body}));
  return to_hex(mac.data(), mac.size());
}

bool constant_time_eq(std::string_view received, std::string_view expected) {
  // The loop indexes both texts by one size, so unequal lengths must leave here.
  if (received.size() != expected.size()) return false;
  unsigned char diff = 0;
  // Differences are gathered with OR instead of returning at the first one, so the number of steps
  // does not tell where the texts part.
  for (size_t i = 0; i < received.size(); ++i)
    diff |= static_cast<unsigned char>(received[i]) ^ static_cast<unsigned char>(expected[i]);
  return diff == 0;
}

}  // namespace mor::mcp
