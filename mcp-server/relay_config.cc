/*
 * Reads the relay's three settings through a lookup passed in, so a caller can supply values
 * without touching the process environment. The result is all or nothing: one unusable value
 * yields an unconfigured, empty RelayConfig.
 */
#include "mcp-server/relay_config.h"

#include <strings.h>

#include <cstdlib>

#include "mcp-server/strict_json.h"

namespace mor::mcp {
namespace {

std::optional<std::string> usable(const EnvLookup& env, const char* name) {
  auto value = env(name);
  if (!value || !is_utf8(*value)) return std::nullopt;
  if (value->find_first_not_of(" \t\n\v\f\r") == std::string::npos) return std::nullopt;
  return value;
}

}  // namespace

RelayConfig read_relay_config(const EnvLookup& env) {
  auto pipe = usable(env, "MOR_MCP_PIPE");
  auto client = usable(env, "MOR_MCP_CLIENT");
  auto token = usable(env, "MOR_MCP_TOKEN");
  if (!pipe || !client || !token) {
    // A token may be present though another value is missing, so this copy is wiped before it is
    // discarded.
    if (token) drop_token(*token);
    return {};
  }
  return {true, std::move(*pipe), std::move(*client), std::move(*token)};
}

std::optional<std::string> process_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

void drop_token(std::string& token) {
  // Growing to the full capacity stays in the same buffer and brings bytes beyond the current
  // length into the wipe.
  token.resize(token.capacity());
  explicit_bzero(token.data(), token.size());
  token.clear();
  token.shrink_to_fit();
}

}  // namespace mor::mcp
