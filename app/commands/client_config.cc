/*
 * Makes the random token of an AI client and builds the configuration text that carries it, then
 * turns both into the reply for the page. The token comes from the system's random source and is
 * passed into the configuration, which keeps it beside the finished text. Working copies of the
 * token made on the way are overwritten before their memory is released.
 */
#include "app/commands/client_config.h"

#include <string.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "app/commands/ai_client_json.h"
#include "core/vault/vault_info.h"

namespace mor::app {

namespace fs = std::filesystem;

namespace {

constexpr size_t kTokenBytes = 32;

std::expected<void, std::string> fill_random(std::array<unsigned char, kTokenBytes>& bytes) {
  size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may deliver fewer bytes than asked. After 20 of 32, the next round asks for 12 at
    // offset 20.
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      // A signal interrupted the call before any byte arrived, so the same request is repeated.
      if (errno == EINTR) continue;
      return std::unexpected("the system's random source failed: " +
                             std::error_code(errno, std::system_category()).message());
    }
    filled += static_cast<size_t>(got);
  }
  return {};
}

bool names_a_file(const fs::path& path) {
  if (path.empty()) return false;
  std::error_code ec;
  // The error_code overload reports an unreadable path as false instead of throwing.
  return fs::is_regular_file(path, ec) && !ec;
}

// The string member's buffer is zeroed before the value frees it.
void wipe_member(Json& object, const char* key) { ai::wipe(object[key].get_ref<std::string&>()); }

}  // namespace

std::expected<ai::SecretText, std::string> new_client_token() {
  std::array<unsigned char, kTokenBytes> bytes{};
  auto filled = fill_random(bytes);
  ai::SecretText token;
  if (filled) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (unsigned char b : bytes) {
      // High half first: the byte 0x3f becomes "3" then "f", so 32 bytes give 64 digits.
      token.append(kDigits[b >> 4]);
      token.append(kDigits[b & 0xf]);
    }
  }
  // Runs before the failure check so that both ways out clear the bytes. Unlike memset,
  // explicit_bzero is not optimised away.
  explicit_bzero(bytes.data(), bytes.size());
  if (!filled) return std::unexpected(filled.error());
  return token;
}

ClientConfig client_config_json(const LocalApiSetup& setup, AiClient client, ai::SecretText token) {
  ClientConfig config;
  config.command = path_display_text(setup.relay_path);
  config.command_found = names_a_file(setup.relay_path);
  config.pipe = path_display_text(setup.socket_path);
  // Json keeps its members in std::map order: the bytes of the keys.
  Json env = Json::object();
  env["MOR_MCP_CLIENT"] = client.id;
  env["MOR_MCP_PIPE"] = config.pipe;
  env["MOR_MCP_TOKEN"] = std::string(token.view());
  Json server = Json::object();
  server["args"] = Json::array();
  server["command"] = config.command;
  server["env"] = std::move(env);
  Json text = {{"mcpServers", {{"moraine", std::move(server)}}}};
  // The replace handler substitutes invalid UTF-8, where the default one would throw.
  std::string dumped = text.dump(2, ' ', false, Json::error_handler_t::replace);
  config.json = ai::SecretText(dumped);
  ai::wipe(dumped);
  wipe_member(text["mcpServers"]["moraine"]["env"], "MOR_MCP_TOKEN");
  // The moves come last because client.id and the token were still read above.
  config.client = std::move(client);
  config.token = std::move(token);
  return config;
}

OrderedJson client_config_reply(const ClientConfig& config) {
  OrderedJson out = OrderedJson::object();
  out["client"] = ai_client_json(config.client);
  out["command"] = config.command;
  out["command_found"] = config.command_found;
  out["pipe"] = config.pipe;
  out["token"] = std::string(config.token.view());
  out["json"] = std::string(config.json.view());
  return out;
}

}  // namespace mor::app
