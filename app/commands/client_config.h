// A registered client's token and the MCP configuration the user copies into
// the AI app: the relay program, the socket, the client id and the token.
#pragma once

#include <expected>
#include <string>

#include "ai/keys/secret_text.h"
#include "app/local_api/local_api_setup.h"
#include "core/base/json.h"
#include "core/services/ai/ai_client.h"

namespace mor::app {

// 32 bytes of getrandom(2) as 64 lower-case hex digits, or the random
// source's failure; there is no weaker source to fall back on.
std::expected<ai::SecretText, std::string> new_client_token();

struct ClientConfig {
  AiClient client;
  std::string command;  // the relay's path as text, empty when unknown
  bool command_found = false;
  std::string pipe;  // the socket's path as text
  ai::SecretText token;
  ai::SecretText json;  // the configuration text
};

// The configuration text: keys in byte order, an indent of two spaces, only
// quotation marks, backslashes and control characters escaped, no final line
// feed. `command_found` looks the relay up now: a file (not a folder) there.
ClientConfig client_config_json(const LocalApiSetup& setup, AiClient client, ai::SecretText token);

// client, command, command_found, pipe, token, json.
OrderedJson client_config_reply(const ClientConfig& config);

}  // namespace mor::app
