// How mor-mcp carries one tool call to moraine: one connection to the local
// socket, one signed request line written, one reply line read, its version
// and proof checked. The socket must be this user's: in a folder no one else
// can write, served by a process of this uid.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "mcp-server/relay_config.h"

namespace mor::mcp {

inline constexpr size_t kMaxRequestLine = 1048576;  // moraine's limit, line feed included
inline constexpr size_t kMaxReplyLine = 16777216;   // ours, line feed included

struct NotRunning {};
struct Refused {
  std::string code;
  std::string message;
};
struct Unverified {
  std::string reason;
};
struct Other {
  std::string text;
};
using RelayError = std::variant<NotRunning, Refused, Unverified, Other>;

using RelayOutcome = std::expected<nlohmann::json, RelayError>;

RelayOutcome relay_tool_call(const RelayConfig& config, const std::string& tool, const nlohmann::json& args);
std::string relay_error_text(const RelayError& error);

// A reply line's checks, after it was read: for the relay and its tests.
RelayOutcome check_reply_line(const RelayConfig& config, std::string_view nonce, std::string_view line);
// The refusal's code and message from its body; the message cut to 300 characters.
Refused parse_refusal(std::string_view body);

// Reads up to and including the first line feed from `fd`, at most 16 MiB and
// one byte; the end of the stream gives what was read so far. Errors: "too
// long", "stream did not contain valid UTF-8", or the system's text.
std::variant<std::string, Unverified> read_reply_line(int fd);

}  // namespace mor::mcp
