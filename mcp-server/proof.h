// The proofs of the local socket's lines, as moraine checks and makes them:
// HMAC-SHA-256 under the client's token (its 64 ASCII bytes) of
//   request: "mor-mcp/request/" "1" NUL client NUL nonce NUL tool NUL args
//   reply:   "mor-mcp/reply/" "1" NUL nonce NUL "true"|"false" NUL body
// written as 64 lower-case hex digits.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace mor::mcp {

std::array<unsigned char, 32> hmac_sha256(std::string_view key, std::string_view message);
std::string to_hex(const unsigned char* bytes, size_t n);
std::string request_proof(std::string_view token, std::string_view client, std::string_view nonce,
                          std::string_view tool, std::string_view args);
std::string reply_proof(std::string_view token, std::string_view nonce, bool ok, std::string_view body);
// Equal lengths and every byte alike, looked at over the whole length.
bool constant_time_eq(std::string_view received, std::string_view expected);

}  // namespace mor::mcp
