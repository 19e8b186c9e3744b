// What mor-mcp is started with: the socket's path, the client id and its
// token, from MOR_MCP_PIPE, MOR_MCP_CLIENT and MOR_MCP_TOKEN. A variable not
// set, not UTF-8 or only white space counts as missing; values are used as they are.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace mor::mcp {

struct RelayConfig {
  bool configured = false;
  std::string pipe;
  std::string client;
  std::string token;
};

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

RelayConfig read_relay_config(const EnvLookup& env);
// getenv, for main.
std::optional<std::string> process_env(const char* name);

// Overwrites the token's bytes before the configuration goes.
void drop_token(std::string& token);

}  // namespace mor::mcp
