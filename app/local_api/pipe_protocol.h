// The local socket's protocol between mor-mcp and moraine: one connection per
// tool call, one request line from the relay, one reply line back, each a
// compact JSON object ending with one line feed (0x0A). Version 1.
//
// Request, members written in this order, read in any order (unknown ones ignored):
//   v       JSON integer 0..4294967295; always 1
//   client  the client id as registered
//   nonce   32 hex digits, fresh for every request
//   tool    the tool name
//   args    the arguments object as compact JSON text, carried as one string
//   proof   64 lower-case hex digits: HMAC-SHA-256 under the token of
//           "mor-mcp/request/" "1" NUL client NUL nonce NUL tool NUL args
// Reply, in this order:
//   v 1, ok (boolean), body (the answer as compact JSON, or {"code","message"}),
//   proof: HMAC-SHA-256 of "mor-mcp/reply/" "1" NUL nonce NUL "true"|"false" NUL body,
//          or empty for every refusal made before the request's proof checked.
// The HMAC key is the token's 64 ASCII bytes. Signed texts are the decoded
// strings, never their escaped form. A request line is at most 1 MiB with its
// line feed (the server's limit); a reply line at most 16 MiB (the relay's).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ai/keys/secret_text.h"

namespace mor::app {

inline constexpr size_t kMaxRequestLine = 1048576;  // line feed included

struct PipeRequest {
  uint64_t version = 0;
  std::string client;
  std::string nonce;
  std::string tool;
  std::string args;
  std::string proof;
};

struct PipeReply {
  bool ok = false;
  std::string body;
  std::string proof;  // empty when unsigned
};

// The request on the line, or nothing when it is not one: not a JSON object
// (repeated keys and over-deep nesting refused), a member missing or of
// another type, `v` not a JSON integer in 0..4294967295.
std::optional<PipeRequest> parse_request(std::string_view line);

std::string request_message(std::string_view client, std::string_view nonce, std::string_view tool,
                            std::string_view args);
std::string reply_message(std::string_view nonce, bool ok, std::string_view body);

std::array<unsigned char, 32> hmac_sha256(std::string_view key, std::string_view message);
// Lower-case hex of the HMAC: always 64 characters.
std::string proof_hex(std::string_view key, std::string_view message);
// Equal lengths and every byte alike, looked at over the whole length.
bool constant_time_eq(std::string_view received, std::string_view expected);

// {"code":…,"message":…} as compact JSON.
std::string error_reply(std::string_view code, std::string_view message);
// With a token the reply's proof signs it under the request's nonce; without one it is empty.
PipeReply sign_reply(const ai::SecretText* token, std::string_view nonce, bool ok, std::string body);
// The reply as its line: members v, ok, body, proof in this order, then a line feed.
std::string reply_line(const PipeReply& reply);

// Overwrites the token's whole buffer with zeros and releases it.
void drop_token(ai::SecretText& token);

}  // namespace mor::app
